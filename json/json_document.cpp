#include "json/json_document.h"

#include <istream>
#include <utility>

#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/stream_funcs.h"
#include "json/json_errors.h"
#include "json/json_file.h"
#include "json/json_reader.h"
#include "json/json_stream_name.h"

namespace tessel {

namespace {

TJSONEncoding OrUTF8(TJSONEncoding encoding) {
  return encoding == TJSONEncoding::None ? TJSONEncoding::UTF8 : encoding;
}

// Everything from position 0 on; a stream that cannot rewind (a pipe) is read
// on from where it stands.
std::vector<uint8_t> ReadWholeStream(std::istream& stream) {
  stream.clear();
  stream.seekg(0);
  if (stream.fail()) stream.clear();
  std::vector<uint8_t> bytes;
  char chunk[65536];
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0)
    bytes.insert(bytes.end(), chunk, chunk + stream.gcount());
  if (stream.bad()) throw EReadError("Stream read error");
  return bytes;
}

std::unique_ptr<TJSONValue> ParseBytes(std::span<const uint8_t> bytes, TJSONEncoding encoding) {
  const std::optional<std::string> text = DecodeJSONText(bytes, OrUTF8(encoding));
  return text ? ParseJSONDocument(*text) : nullptr;
}

}  // namespace

TJSON::TJSON() { Root = this; }

TJSON::TJSON(std::istream& stream, TJSONEncoding encoding) : TJSON() { LoadFromStream(stream, encoding); }

TJSON::TJSON(const std::string& json) : TJSON() { LoadFromString(json); }

TJSON::TJSON(std::span<const uint8_t> data, TJSONEncoding encoding) : TJSON() { LoadFromBytes(data, encoding); }

std::unique_ptr<TJSON> TJSON::CreateFromFile(const std::string& fileName, TJSONEncoding encoding) {
  return std::make_unique<TJSON>(ReadAllBytes(fileName), encoding);
}

TJSON::~TJSON() { Clear(); }

void TJSON::Install(std::unique_ptr<TJSONValue> value) {
  Clear();
  vOwnValue = std::move(value);
  JV = vOwnValue.get();
  vReadOnly = true;
}

TJSON& TJSON::LoadFromStream(std::istream& stream, TJSONEncoding encoding) {
  // Named before loading: the stream may be this document's own, which the
  // installation frees.
  const std::string kind = StreamKindName(stream);
  std::unique_ptr<TJSONValue> value = ParseBytes(ReadWholeStream(stream), encoding);
  if (!value) throw EJSONParseException("Invalid JSON in " + kind);
  Install(std::move(value));
  return *this;
}

TJSON& TJSON::LoadFromString(const std::string& json) {
  std::unique_ptr<TJSONValue> value = ParseJSONDocument(json);
  if (!value) throw EJSONParseException("Invalid JSON String");
  Install(std::move(value));
  return *this;
}

TJSON& TJSON::LoadFromBytes(std::span<const uint8_t> data, TJSONEncoding encoding) {
  std::unique_ptr<TJSONValue> value = data.empty() ? nullptr : ParseBytes(data, encoding);
  if (!value) throw EJSONParseException("Invalid JSON data in Byte Array");
  Install(std::move(value));
  return *this;
}

TJSON& TJSON::LoadFromFile(const std::string& fileName, TJSONEncoding encoding) {
  // Read whole through the file helpers, for their errors and close-on-exec;
  // a failure names the file stream it stands for.
  std::unique_ptr<TJSONValue> value = ParseBytes(ReadAllBytes(fileName), encoding);
  if (!value) throw EJSONParseException("Invalid JSON in std::ifstream");
  Install(std::move(value));
  return *this;
}

void TJSON::SaveToStream(std::ostream& stream, TJSONEncoding encoding) const {
  WriteBytes(stream, EncodeJSONText(AsJSON(), OrUTF8(encoding)));
}

void TJSON::SaveToFile(const std::string& fileName, TJSONEncoding encoding) const {
  ReplaceJSONFile(fileName, EncodeJSONText(AsJSON(), OrUTF8(encoding)));
}

void TJSON::SaveToBytes(std::vector<uint8_t>& data, TJSONEncoding encoding) const {
  data = EncodeJSONText(AsJSON(), OrUTF8(encoding));
}

void TJSON::Clear() {
  ReleaseWrappers();
  vOwnValue.reset();
  JV = nullptr;
  Stream.reset();
  vReadOnly = vWriteOnly = false;
  vStreamMode = TStreamMode::Undefined;
  ReadEncoding = TJSONEncoding::None;
}

std::iostream& TJSON::AsStream(TJSONEncoding encoding) {
  if (Stream) {
    Stream->clear();
    Stream->seekg(0);
    Stream->seekp(0);
    return *Stream;
  }
  Stream = std::make_unique<std::stringstream>();
  const bool hasPairs = JV && JV->IsObject() && !JV->Members.empty();
  if (vStreamMode == TStreamMode::Read || (vStreamMode == TStreamMode::Undefined && hasPairs)) {
    WriteBytes(*Stream, EncodeJSONText(AsJSON(), OrUTF8(encoding)));
    Stream->seekg(0);
    vStreamMode = TStreamMode::Read;
  } else if (!hasPairs) {
    ReadEncoding = encoding;
    vStreamMode = TStreamMode::Write;
  }
  return *Stream;
}

std::unique_ptr<TJSON> TJSON::Clone() const {
  if (!JV) return std::make_unique<TJSON>();
  return std::make_unique<TJSON>(AsJSON());
}

void TJSON::CheckWritable() {
  TJSONElement::CheckWritable();
  Stream.reset();
  vStreamMode = TStreamMode::Undefined;
  ReadEncoding = TJSONEncoding::None;
}

void TJSON::CheckReadable() {
  TJSONElement::CheckReadable();
  if (vStreamMode != TStreamMode::Write) return;
  vStreamMode = TStreamMode::Undefined;
  if (Count() != 0) return;
  // Taken out first, so that a text that does not load leaves no stream
  // behind and the next AsStream offers a fresh one to fill.
  const std::unique_ptr<std::stringstream> filled = std::move(Stream);
  const TJSONEncoding encoding = std::exchange(ReadEncoding, TJSONEncoding::None);
  if (filled) LoadFromStream(*filled, encoding);
}

}  // namespace tessel
