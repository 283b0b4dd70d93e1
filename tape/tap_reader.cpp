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

ETapeLoadingError::ETapeLoadingError(int32_t block, int64_t offset, const std::string& reason)
    : EInOutError("Cannot load block " + std::to_string(block) + " at offset " + std::to_string(offset) + ": " +
                  reason),
      Block(block),
      Offset(offset) {}

bool TTAPBlock::Load(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType) {
  // The length word counts flag, data and checksum; anything shorter than the
  // two framing bytes, or running past the input, cannot be a block.
  if (blockLen < 2 || pos > data.size() || data.size() - pos < blockLen) return false;
  vBlockType = data[pos];
  if (blockType >= 0 && vBlockType != blockType) return false;
  OFS = origin + static_cast<int64_t>(pos) + 1;
  const std::size_t n = blockLen - 2u;
  const uint8_t* body = data.data() + pos + 1;
  Bytes.assign(body, body + n);
  ParityByte = body[n];
  return static_cast<uint8_t>(vBlockType ^ XorBytes(std::span(body, n))) == ParityByte;
}

void TTAPBlock::Create(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen,
                       int blockType) {
  if (!Load(data, pos, origin, blockLen, blockType)) throw ETapeLoadingError();
}

namespace {

uint16_t HeaderWord(const std::vector<uint8_t>& bytes, std::size_t at) {
  return at + 2 <= bytes.size() ? ReadLE16(bytes.data() + at) : 0;
}

}  // namespace

uint8_t THeaderBlock::BlockType() const { return Bytes.empty() ? 0 : Bytes[0]; }

std::string THeaderBlock::Name() const {
  std::string text;
  for (std::size_t i = 1; i <= 10 && i < Bytes.size(); ++i) AppendLatin1(text, Bytes[i]);
  return text;
}

uint16_t THeaderBlock::Length() const { return HeaderWord(Bytes, 11); }
uint16_t THeaderBlock::P1() const { return HeaderWord(Bytes, 13); }
uint16_t THeaderBlock::P2() const { return HeaderWord(Bytes, 15); }

TAP::TAP(std::istream& s) {
  // A stream read to its end has nothing left: an empty tape, and tellg would
  // fail there. A stream failed for any other reason cannot be trusted.
  if (s.eof() && !s.bad()) return;
  if (!s) throw EInOutError("Cannot read the tape stream: it is in a failed state.");
  const std::streamoff start = s.tellg();  // -1 for a stream that cannot tell
  Parse(ReadRest(s), start < 0 ? 0 : start);
}

TAP::TAP(const std::filesystem::path& fileName) { Parse(ReadTapeFile(fileName), 0); }

TAP::TAP(std::span<const uint8_t> bytes, int64_t origin) { Parse(bytes, origin); }

void TAP::Parse(std::span<const uint8_t> bytes, int64_t origin) {
  const std::size_t size = bytes.size();
  std::size_t p = 0;
  while (size - p >= 2) {
    const uint16_t len = ReadLE16(bytes.data() + p);
    p += 2;
    // A block cut off by the end of the input, or a bare length word at the
    // end, is where a truncated tape stops: the blocks before it still count.
    const int32_t number = int32_t(Blocks.size() + 1);
    const int64_t at = origin + int64_t(p) - 2;
    if (p == size || len > size - p) {
      if (p < size) CutShortAt = at;
      break;
    }
    if (len < 2)
      throw ETapeLoadingError(number, at,
                              "its length word " + std::to_string(len) + " leaves no room for a flag and a checksum");
    std::unique_ptr<TTAPBlock> block;
    if (len == 19 && bytes[p] == 0) {
      block = std::make_unique<THeaderBlock>();
    } else {
      block = std::make_unique<TDataBlock>();
    }
    if (!block->Load(bytes, p, origin, len, -1)) throw ETapeLoadingError(number, at, "checksum does not match");
    Blocks.push_back(std::move(block));
    p += len;
  }
}

}  // namespace tessel
