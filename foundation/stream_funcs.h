#pragma once
// Small operations on standard streams and byte arrays.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <sstream>
#include <vector>

namespace tessel {

// Reads up to Buffer's length at the current position; the count read.
int64_t ReadBytes(std::istream& stream, std::span<uint8_t> buffer);

// Writes all of Bytes at the current position and returns their count; a
// stream that fails raises EWriteError.
int64_t WriteBytes(std::ostream& stream, std::span<const uint8_t> bytes);

// One byte, or a 16-bit little-endian word; the end of the stream raises
// EReadError "Stream read error".
uint8_t ReadByte(std::istream& stream);
uint16_t ReadWord(std::istream& stream);
void WriteByte(std::ostream& stream, uint8_t value);

// Empties the stream and rewinds it.
std::stringstream& ClearStream(std::stringstream& stream);

// No stream, or one with nothing in it. Keeps the read position.
bool StreamIsEmpty(std::istream* stream);

// Position 0 for reading and writing; nothing without a stream.
std::istream* Rewind(std::istream* stream);
std::ostream* Rewind(std::ostream* stream);
std::iostream* Rewind(std::iostream* stream);

inline int64_t ByteCount(const std::vector<uint8_t>& bytes) { return int64_t(bytes.size()); }
inline void SetByteCount(std::vector<uint8_t>& bytes, int64_t n) { bytes.resize(n < 0 ? 0 : size_t(n)); }
inline bool BytesEmpty(const std::vector<uint8_t>& bytes) { return bytes.empty(); }

// True for an empty prefix, false when Bytes is shorter.
bool BytesStartWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix);

// The first Count bytes are equal; false when either side is shorter than Count.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, int64_t count);

}  // namespace tessel
