#pragma once
// Small tapes, screens and folders built in the tests themselves.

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
