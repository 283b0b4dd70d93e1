#pragma once
// A JSON document: the root element, owner of the value tree and of every
// wrapper handed out for it.
//
// A loaded document is read-only: every later Add… raises "JSON instance is
// not writable!". Handing out a child by AddElement or AddArray makes it
// write-only: every later read raises "JSON instance is not readable!".
// Clear returns to the empty state with both flags off.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "json/json_element.h"
#include "json/json_encoding.h"

namespace tessel {

class TJSON : public TJSONElement {
 public:
  enum class TStreamMode { Undefined, Read, Write };

  // An empty document.
  TJSON();
  // A document loaded by LoadFromStream, LoadFromString or LoadFromBytes;
  // their failures leave the constructor.
  explicit TJSON(std::istream& stream, TJSONEncoding encoding = TJSONEncoding::None);
  explicit TJSON(const std::string& json);
  explicit TJSON(std::span<const uint8_t> data, TJSONEncoding encoding = TJSONEncoding::None);
  // Reads the whole file (the file errors of ReadAllBytes), then as from bytes.
  static std::unique_ptr<TJSON> CreateFromFile(const std::string& fileName,
                                               TJSONEncoding encoding = TJSONEncoding::None);
  ~TJSON() override;

  // Loaders read a JSON object, or an array that becomes the value of the
  // pair with the empty name. On success the old value and every wrapper made
  // from it are freed and the document becomes read-only; on failure they
  // raise EJSONParseException and the document keeps what it held.
  //
  // The whole stream from position 0; "Invalid JSON in " and the stream's kind.
  TJSON& LoadFromStream(std::istream& stream, TJSONEncoding encoding = TJSONEncoding::None);
  // "Invalid JSON String".
  TJSON& LoadFromString(const std::string& json);
  // "Invalid JSON data in Byte Array", also for no bytes at all.
  TJSON& LoadFromBytes(std::span<const uint8_t> data, TJSONEncoding encoding = TJSONEncoding::None);
  // Opens the file (EFOpenError and the like of the file helpers), then as
  // from a stream.
  TJSON& LoadFromFile(const std::string& fileName, TJSONEncoding encoding = TJSONEncoding::None);

  // The JSON text at the stream's position, without a byte-order mark.
  void SaveToStream(std::ostream& stream, TJSONEncoding encoding = TJSONEncoding::None) const;
  // Replaces the file's contents whole: a failed save (EFOpenError,
  // EWriteError) leaves the file as it was.
  void SaveToFile(const std::string& fileName, TJSONEncoding encoding = TJSONEncoding::None) const;
  void SaveToBytes(std::vector<uint8_t>& data, TJSONEncoding encoding = TJSONEncoding::None) const;

  // The compact JSON text; empty for a document without a value.
  std::string JSON() const { return AsJSON(); }
  void SetJSON(const std::string& json) { LoadFromString(json); }

  void Clear();
  bool IsValid() const { return JV != nullptr; }

  // A document with pairs yields a stream holding its text (mode Read), the
  // same stream until a write discards it. An empty document yields an empty
  // stream for the caller to fill with JSON text in Encoding (mode Write);
  // the first read afterwards loads the document from it.
  std::iostream& AsStream(TJSONEncoding encoding = TJSONEncoding::None);

  // A new document loaded from this one's text; an empty one for an empty one.
  std::unique_ptr<TJSON> Clone() const;

  void CheckWritable() override;
  void CheckReadable() override;

  bool ReadOnly() const { return vReadOnly; }
  bool WriteOnly() const { return vWriteOnly; }
  TStreamMode StreamMode() const { return vStreamMode; }

 private:
  friend class TJSONElement;

  void Install(std::unique_ptr<TJSONValue> value);

  bool vReadOnly = false;
  bool vWriteOnly = false;
  std::unique_ptr<std::stringstream> Stream;
  TStreamMode vStreamMode = TStreamMode::Undefined;
  TJSONEncoding ReadEncoding = TJSONEncoding::None;
};

}  // namespace tessel
