#include "foundation/stream_funcs.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "foundation/file_errors.h"

namespace tessel {

int64_t ReadBytes(std::istream& stream, std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  stream.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
  const int64_t count = stream.gcount();
  // A short read at the end sets eof and fail; the next caller still wants to
  // seek or write, so only a real error is left standing.
  if (stream.eof() && !stream.bad()) stream.clear(std::ios::eofbit);
  return count;
}

int64_t WriteBytes(std::ostream& stream, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!stream) throw EWriteError("Stream write error");
  return int64_t(bytes.size());
}

uint8_t ReadByte(std::istream& stream) {
  const int c = stream.get();
  if (c == std::char_traits<char>::eof()) throw EReadError("Stream read error");
  return uint8_t(c);
}

uint16_t ReadWord(std::istream& stream) {
  uint8_t bytes[2];
  if (ReadBytes(stream, bytes) != 2) throw EReadError("Stream read error");
  return uint16_t(bytes[0] | bytes[1] << 8);
}

void WriteByte(std::ostream& stream, uint8_t value) {
  const uint8_t bytes[1] = {value};
  WriteBytes(stream, bytes);
}

std::stringstream& ClearStream(std::stringstream& stream) {
  stream.str({});
  stream.clear();
  stream.seekg(0);
  stream.seekp(0);
  return stream;
}

bool StreamIsEmpty(std::istream* stream) {
  if (!stream) return true;
  const std::ios::iostate state = stream->rdstate();
  stream->clear();
  const std::streampos position = stream->tellg();
  stream->seekg(0, std::ios::end);
  const std::streampos end = stream->tellg();
  stream->seekg(position);
  stream->clear(state);
  return end <= 0;
}

std::istream* Rewind(std::istream* stream) {
  if (stream) {
    stream->clear();
    stream->seekg(0);
  }
  return stream;
}

std::ostream* Rewind(std::ostream* stream) {
  if (stream) {
    stream->clear();
    stream->seekp(0);
  }
  return stream;
}

std::iostream* Rewind(std::iostream* stream) {
  if (stream) {
    stream->clear();
    stream->seekg(0);
    stream->seekp(0);
  }
  return stream;
}

bool BytesStartWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, int64_t count) {
  if (count <= 0) return true;
  if (a.size() < uint64_t(count) || b.size() < uint64_t(count)) return false;
  return std::equal(a.begin(), a.begin() + count, b.begin());
}

}  // namespace tessel
