#pragma once
// Real files in a fresh folder for the save tests, and the screens and tapes
// they save into.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "screen/screen_data.h"
#include "tape/tape_builder_fixture.h"

namespace tessel::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline void WriteBytes(const fs::path& name, const Bytes& bytes) {
  fs::create_directories(name.parent_path());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

// The file's bytes, or nothing when there is no regular file of that name.
inline std::optional<Bytes> ReadBytes(const fs::path& name) {
  if (!fs::is_regular_file(fs::symlink_status(name))) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A header, the screen block (data at offset 24), a short block after it and
// three stray bytes at the end, as tapes in the wild carry.
struct TTapeFixture {
  Bytes Tape;
  uint32_t ScreenOfs = 24;
  Bytes Screen;
};

inline TTapeFixture MakeTape(unsigned seed) {
  TTapeFixture fixture;
  fixture.Screen = RandomBytes(ScreenBytes, seed);
  const Bytes shortBlock = {0x12, 0x34};
  fixture.Tape = TTapeBuilder()
                     .CodeHeader("SCREEN$")
                     .Block(0xFF, fixture.Screen)
                     .Block(0xFF, shortBlock)
                     .Raw({0xAA, 0xBB, 0xCC})
                     .Bytes;
  return fixture;
}

class TSaveFolderTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessel-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Folder, ignored);
  }

  std::string Name(const std::string& relative) const { return (Folder / relative).string(); }

  fs::path Folder;
};

}  // namespace tessel::test
