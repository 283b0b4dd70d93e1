#include "tape/tap_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "tape/byte_order.h"

namespace tessel {

namespace {

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

std::vector<uint8_t> ReadTapeFile(const std::filesystem::path& fileName) {
  std::error_code ec;
  // Asking for the size first also turns away a folder, which an ifstream
  // would open and then read as an empty file.
  const auto size = std::filesystem::file_size(fileName, ec);
  if (ec) throw EInOutError("Cannot open the tape file " + Quoted(fileName) + ": " + ec.message() + ".");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    throw EInOutError("Cannot open the tape file " + Quoted(fileName) + ": " + std::strerror(errno) + ".");
  }
  std::vector<uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (static_cast<uintmax_t>(in.gcount()) != size) {
    throw EInOutError("Cannot read the tape file " + Quoted(fileName) + ": it ended early or a read failed.");
  }
  return bytes;
}

// The rest of a stream, from its current position; the stream may be unseekable.
std::vector<uint8_t> ReadRest(std::istream& s) {
  std::vector<uint8_t> bytes;
  char chunk[64 * 1024];
  while (s) {
    s.read(chunk, sizeof chunk);
    bytes.insert(bytes.end(), chunk, chunk + s.gcount());
  }
  if (s.bad()) throw EInOutError("Cannot read the tape stream: a read failed.");
  return bytes;
}

}  // namespace

TAP::TAP(std::istream& s) {
  // A stream read to its end has nothing left: an empty tape, and tellg would
  // fail there. A stream failed for any other reason cannot be trusted.
  if (s.eof() && !s.bad()) return;
  if (!s) throw EInOutError("Cannot read the tape stream: it is in a failed state.");
  const std::streamoff start = s.tellg();  // -1 for a stream that cannot tell
  Parse(TSharedBytes(ReadRest(s)), start < 0 ? 0 : start);
}

TAP::TAP(const std::filesystem::path& fileName) { Parse(TSharedBytes(ReadTapeFile(fileName)), 0); }

TAP::TAP(std::span<const uint8_t> bytes, int64_t origin) {
  Parse(TSharedBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())), origin);
}

TAP::TAP(std::vector<uint8_t>&& bytes, int64_t origin) { Parse(TSharedBytes(std::move(bytes)), origin); }

TAP::TAP(TSharedBytes bytes, int64_t origin) { Parse(std::move(bytes), origin); }

// One pass checks every block; the blocks themselves are made when asked for.
void TAP::Parse(TSharedBytes buffer, int64_t origin) {
  const std::span<const uint8_t> bytes = buffer;
  const std::size_t size = bytes.size();
  Blocks.Start(std::move(buffer), origin);
  std::size_t p = 0;
  while (size - p >= 2) {
    const uint16_t len = ReadLE16(bytes.data() + p);
    p += 2;
    // A block cut off by the end of the input, or a bare length word at the
    // end, is where a truncated tape stops: the blocks before it still count.
    const auto number = int32_t(Blocks.size() + 1);
    if (p == size || len > size - p) {
      if (p < size) CutShortAt = origin + int64_t(p) - 2;
      break;
    }
    // Errors name the block where info lists it: its first data byte.
    const int64_t dataAt = origin + int64_t(p) + 1;
    if (len < 2)
      throw ETapeLoadingError(number, dataAt,
                              "its length word " + std::to_string(len) + " leaves no room for a flag and a checksum");
    const std::span<const uint8_t> body = bytes.subspan(p + 1, len - 2u);
    if (uint8_t(bytes[p] ^ XorBytes(body)) != bytes[p + len - 1u])
      throw ETapeLoadingError(number, dataAt, "checksum does not match");
    Blocks.AddChained(p - 2);
    p += len;
  }
}

}  // namespace tessel
