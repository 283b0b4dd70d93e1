#pragma once
// Runs the built tessel-cli on real files in a fresh folder, and builds small screens and tapes.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessel::test {

using Bytes = std::vector<uint8_t>;

struct TRunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

struct TRunEnvironment {
  std::vector<std::pair<std::string, std::string>> Variables;
  std::optional<uint64_t> FileSizeLimit;      // RLIMIT_FSIZE in the child, with SIGXFSZ ignored
  std::optional<std::string> StandardOutput;  // a file to open as stdout instead of capturing it
  bool AppendToStandardOutput = false;        // open it for appending, as the shell's >> does
  std::optional<uid_t> User;                  // run as this user (and group), for tests run as root
};

// Runs the binary in `folder` with the arguments; waits and captures everything.
TRunResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const TRunEnvironment& environment = {});

// ---- fixtures ----
Bytes TapBlock(uint8_t flag, const Bytes& data);  // length word, flag, data, checksum
Bytes Header(uint8_t type, std::string_view name, uint16_t length, uint16_t p1, uint16_t p2 = 0);
Bytes CodeHeader(std::string_view name);  // type 3, length 6912, start 16384
// A screen with varied pixels and attributes; FLASH cells with ink != paper when `flash`.
Bytes PatternScreen(uint32_t seed, bool flash);
Bytes Concat(std::initializer_list<Bytes> parts);

class TCliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Path(const std::string& name) const { return Dir / name; }
  void Write(const std::string& name, const Bytes& bytes) const;
  Bytes Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::vector<std::string> Listing() const;  // names in the folder, sorted
  TRunResult Run(const std::vector<std::string>& args, const TRunEnvironment& environment = {}) const {
    return RunCli(Dir, args, environment);
  }

  // The JSON that `--json` printed, failing the test when it does not parse.
  static rapidjson::Document ParseJson(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
  }
  static std::string Str(const rapidjson::Value& v, const char* key) {
    return std::string(v[key].GetString(), v[key].GetStringLength());
  }

  std::filesystem::path Dir;
};

}  // namespace tessel::test
