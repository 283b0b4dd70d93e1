#include "tape/wave_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tape/byte_order.h"
#include "tape/tap_reader.h"

namespace tessel {

namespace {

constexpr std::size_t HeaderSize = sizeof(TWaveFile::THeader);

void Tag(std::array<char, 4>& field, const char (&text)[5]) { std::memcpy(field.data(), text, 4); }

// The system's multiply-then-divide: the quotient rounded half away from zero.
uint32_t MulDiv8(uint64_t product) { return static_cast<uint32_t>((product + 4) / 8); }

std::array<uint8_t, HeaderSize> Serialize(const TWaveFile::THeader& h) {
  std::array<uint8_t, HeaderSize> b{};
  std::memcpy(&b[0], h.RIFF.data(), 4);
  WriteLE32(&b[4], h.FileSize);
  std::memcpy(&b[8], h.WAVE.data(), 4);
  std::memcpy(&b[12], h.FMT.data(), 4);
  WriteLE32(&b[16], h.Length);
  WriteLE16(&b[20], h.Format);
  WriteLE16(&b[22], h.Channels);
  WriteLE32(&b[24], h.SampleRate);
  WriteLE32(&b[28], h.BytesPerSample);
  WriteLE16(&b[32], h.SampleSize);
  WriteLE16(&b[34], h.BitsPerSample);
  std::memcpy(&b[36], h.DATA.data(), 4);
  WriteLE32(&b[40], h.DataSize);
  return b;
}

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

[[noreturn]] void SaveFailed(const std::filesystem::path& fileName, const std::string& reason) {
  throw EInOutError("Cannot save the WAV file " + Quoted(fileName) + ": " + reason + ".");
}

struct TNewFile {
  std::FILE* File = nullptr;
  std::filesystem::path Name;
};

// A file of a fresh name beside `fileName`, in the same folder so that the
// final rename stays on one file system and replaces the target at once.
// "x" never takes over an existing file, whatever it is.
TNewFile CreateBeside(const std::filesystem::path& fileName) {
  std::random_device seed;
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto name = fileName;
    name += ".tmp" + std::to_string(seed() % 1000000);
    if (std::FILE* f = std::fopen(name.c_str(), "wbx")) return {f, name};
    if (errno != EEXIST) break;
  }
  return {};
}

// Writes and closes; on failure removes the file and returns the reason.
std::optional<std::string> WriteAndClose(const TNewFile& out, const std::vector<uint8_t>& bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.File) == bytes.size();
  std::string reason = written ? "" : std::strerror(errno);
  const bool closed = std::fclose(out.File) == 0;
  if (written && closed) return std::nullopt;
  if (written) reason = std::strerror(errno);
  std::error_code ignored;
  std::filesystem::remove(out.Name, ignored);
  return reason;
}

}  // namespace

TWaveFile::TWaveFile(uint8_t bitsPerSample, uint16_t hz, uint8_t channels) {
  Tag(Header.RIFF, "RIFF");
  Tag(Header.WAVE, "WAVE");
  Tag(Header.FMT, "fmt ");
  Tag(Header.DATA, "data");
  Header.Length = 16;
  Header.Format = 1;
  Header.Channels = channels;
  Header.SampleRate = hz;
  Header.BytesPerSample = MulDiv8(uint64_t{hz} * bitsPerSample * channels);
  Header.SampleSize = static_cast<uint16_t>(MulDiv8(uint64_t{bitsPerSample} * channels));
  Header.BitsPerSample = bitsPerSample;
  const auto bytes = Serialize(Header);
  Write(bytes);
}

void TWaveFile::Close() {
  if (vSink) {
    if (Size() != HeaderSize + vPromised || vPosition != Size())
      throw std::logic_error("a streamed WAV file does not hold the samples its header promised");
    return Send();
  }
  const uint64_t end = vPosition;
  Header.FileSize = static_cast<uint32_t>(end - 8);
  Header.DataSize = static_cast<uint32_t>(end - HeaderSize);
  vPosition = 0;
  const auto bytes = Serialize(Header);
  Write(bytes);
  vPosition = end;
}

void TWaveFile::StreamTo(TSink sink, uint64_t dataBytes, std::size_t chunk) {
  if (vSink || vPosition != HeaderSize || vBytes.size() != HeaderSize)
    throw std::logic_error("a WAV file can only be streamed from its start");
  Header.DataSize = static_cast<uint32_t>(dataBytes);
  Header.FileSize = static_cast<uint32_t>(dataBytes + HeaderSize - 8);
  const auto bytes = Serialize(Header);
  std::copy(bytes.begin(), bytes.end(), vBytes.begin());
  vSink = std::move(sink);
  vChunk = std::max<std::size_t>(chunk, 1);
  vPromised = dataBytes;
  vBytes.reserve(vChunk);
}

void TWaveFile::Send() {
  vSink(vBytes);
  vSent += vBytes.size();
  vBytes.clear();
}

void TWaveFile::Seek(uint64_t position) {
  if (position < vSent) throw std::logic_error("a streamed WAV file cannot go back to what it has sent");
  vPosition = position;
}

uint8_t* TWaveFile::Extend(std::size_t count) {
  // Only appends are sent: a write that goes back into the buffer stays there.
  if (vSink && vPosition == Size() && !vBytes.empty() && vBytes.size() + count > vChunk) Send();
  const uint64_t end = vPosition + count;
  if (end > Size()) vBytes.resize(end - vSent);
  uint8_t* at = vBytes.data() + (vPosition - vSent);
  vPosition = end;
  return at;
}

void TWaveFile::Write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
}

void TWaveFile::WriteFill(uint8_t value, std::size_t count) {
  if (count == 0) return;
  std::memset(Extend(count), value, count);
}

void TWaveFile::WriteRepeat(std::span<const uint8_t> frame, std::size_t count) {
  if (frame.size() == 1) return WriteFill(frame[0], count);
  if (frame.empty() || count == 0) return;
  const std::size_t total = frame.size() * count;
  uint8_t* at = Extend(total);
  // Runs are short (a pulse half is a few dozen samples), so the common
  // 16-bit frame gets a fixed-size copy the compiler can inline; wider frames
  // double the filled part until the run is complete.
  if (frame.size() == 2) {
    for (std::size_t i = 0; i < total; i += 2) std::memcpy(at + i, frame.data(), 2);
    return;
  }
  std::memcpy(at, frame.data(), frame.size());
  for (std::size_t filled = frame.size(); filled < total;) {
    const std::size_t n = std::min(filled, total - filled);
    std::memcpy(at + filled, at, n);
    filled += n;
  }
}

void TWaveFile::Reserve(std::size_t bytes) { vBytes.reserve(bytes); }

void TWaveFile::SaveToFile(const std::filesystem::path& fileName) const {
  if (vSink) throw std::logic_error("a streamed WAV file is not held to be saved");
  const TNewFile out = CreateBeside(fileName);
  if (!out.File) SaveFailed(fileName, std::strerror(errno));
  if (auto reason = WriteAndClose(out, vBytes)) SaveFailed(fileName, *reason);
  std::error_code ec;
  std::filesystem::rename(out.Name, fileName, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(out.Name, ignored);
    SaveFailed(fileName, ec.message());
  }
}

}  // namespace tessel
