#pragma once
// Small tapes, screens and folders built in the tests themselves.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::test {

// The 17 data bytes of a ZX header block.
inline std::vector<uint8_t> HeaderData(uint8_t type, std::string_view name, uint16_t length = 6912, uint16_t p1 = 16384,
                                       uint16_t p2 = 0) {
  std::vector<uint8_t> data(17, ' ');
  data[0] = type;
  for (std::size_t i = 0; i < name.size() && i < 10; ++i) data[1 + i] = static_cast<uint8_t>(name[i]);
  const uint16_t words[] = {length, p1, p2};
  for (int w = 0; w < 3; ++w) {
    data[11 + 2 * w] = static_cast<uint8_t>(words[w]);
    data[12 + 2 * w] = static_cast<uint8_t>(words[w] >> 8);
  }
  return data;
}

inline std::vector<uint8_t> FilledScreen(uint8_t value) { return std::vector<uint8_t>(6912, value); }

inline std::vector<uint8_t> RandomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

inline std::vector<uint8_t> RandomScreen(uint32_t seed) { return RandomBytes(6912, seed); }

// A .tap image assembled block by block; Block() frames the data with its
// length word and a correct checksum, Raw() appends bytes as they are.
class TTapeBuilder {
 public:
  TTapeBuilder& Block(uint8_t flag, std::span<const uint8_t> data) {
    const auto len = static_cast<uint16_t>(data.size() + 2);
    Raw({static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), flag});
    uint8_t check = flag;
    for (uint8_t d : data) check ^= d;
    Bytes.insert(Bytes.end(), data.begin(), data.end());
    Bytes.push_back(check);
    return *this;
  }
  TTapeBuilder& Header(uint8_t type, std::string_view name, uint16_t length = 6912, uint16_t p1 = 16384,
                       uint16_t p2 = 0) {
    return Block(0, HeaderData(type, name, length, p1, p2));
  }
  TTapeBuilder& CodeHeader(std::string_view name) { return Header(3, name); }
  TTapeBuilder& Data(std::span<const uint8_t> data) { return Block(255, data); }
  TTapeBuilder& Raw(std::initializer_list<uint8_t> bytes) {
    Bytes.insert(Bytes.end(), bytes);
    return *this;
  }

  std::vector<uint8_t> Bytes;
};

// A .tzx image (version 1.20) assembled block by block. Standard() is a TAP
// block behind ID 10; Turbo() and PureData() frame the same bytes as IDs 11 and
// 14 with ROM timings; Block() appends any ID with its body as given.
class TTzxBuilder {
 public:
  TTzxBuilder() { Bytes = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}; }

  TTzxBuilder& Block(uint8_t id, std::span<const uint8_t> body) {
    Bytes.push_back(id);
    Bytes.insert(Bytes.end(), body.begin(), body.end());
    return *this;
  }
  TTzxBuilder& Standard(uint8_t flag, std::span<const uint8_t> data, uint16_t pause = 1000) {
    std::vector<uint8_t> body = {uint8_t(pause), uint8_t(pause >> 8)};
    Append(body, Framed(flag, data), 2);
    return Block(0x10, body);
  }
  TTzxBuilder& Turbo(uint8_t flag, std::span<const uint8_t> data) {
    // Pilot 2168, syncs 667 and 735, bits 855 and 1710, 3223 pilot pulses, 8 bits, pause 1000.
    std::vector<uint8_t> body = {0x78, 0x08, 0x9B, 0x02, 0xDF, 0x02, 0x57, 0x03, 0xAE, 0x06, 0x97, 0x0C, 8, 0xE8, 0x03};
    Append(body, Framed(flag, data), 3);
    return Block(0x11, body);
  }
  TTzxBuilder& PureData(uint8_t flag, std::span<const uint8_t> data) {
    std::vector<uint8_t> body = {0x57, 0x03, 0xAE, 0x06, 8, 0xE8, 0x03};
    Append(body, Framed(flag, data), 3);
    return Block(0x14, body);
  }
  TTzxBuilder& CodeHeader(std::string_view name) { return Standard(0, HeaderData(3, name)); }
  TTzxBuilder& Text(std::string_view text) {
    // Sized first: GCC 12 warns falsely about inserting a short text into a one-byte vector.
    std::vector<uint8_t> body(1 + text.size(), uint8_t(text.size()));
    std::copy(text.begin(), text.end(), body.begin() + 1);
    return Block(0x30, body);
  }
  // Archive info (ID 32): pairs of field ID and text.
  TTzxBuilder& ArchiveInfo(std::initializer_list<std::pair<uint8_t, std::string_view>> texts) {
    std::vector<uint8_t> body = {0, 0, uint8_t(texts.size())};
    for (const auto& [field, text] : texts) {
      body.push_back(field);
      body.push_back(uint8_t(text.size()));
      body.insert(body.end(), text.begin(), text.end());
    }
    body[0] = uint8_t(body.size() - 2);
    body[1] = uint8_t((body.size() - 2) >> 8);
    return Block(0x32, body);
  }
  TTzxBuilder& Pause(uint16_t ms) { return Block(0x20, std::vector<uint8_t>{uint8_t(ms), uint8_t(ms >> 8)}); }

  std::vector<uint8_t> Bytes;

 private:
  static std::vector<uint8_t> Framed(uint8_t flag, std::span<const uint8_t> data) {
    std::vector<uint8_t> framed = {flag};
    framed.insert(framed.end(), data.begin(), data.end());
    uint8_t check = flag;
    for (uint8_t d : data) check ^= d;
    framed.push_back(check);
    return framed;
  }
  // The length field of `width` bytes, then the framed bytes.
  static void Append(std::vector<uint8_t>& body, const std::vector<uint8_t>& framed, int width) {
    for (int i = 0; i < width; ++i) body.push_back(uint8_t(framed.size() >> (8 * i)));
    body.insert(body.end(), framed.begin(), framed.end());
  }
};

// A fresh, empty folder for one test, removed with everything in it afterwards.
class TTempDir {
 public:
  TTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "tessel-tape-";
    if (info) name += std::string(info->test_suite_name()) + "-" + info->name();
    for (auto& c : name) {
      if (c == '/') c = '_';
    }
    Path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(Path);
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return Path / name; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Path)) names.push_back(e.path().filename().string());
    return names;
  }

  std::filesystem::path Path;
};

inline void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tessel::test
