#include "update/update_config.h"

#include <cstdlib>

#include "update/build_constants.h"
#include "update/hex_text.h"

namespace tessel {

namespace {

// The environment's value in a test build; empty in every other build, so a
// shipped program never reads these variables at all.
std::string TestOverride(const char* name) {
  if constexpr (build::UpdateTesting) {
    if (const char* value = std::getenv(name)) return value;
  }
  (void)name;
  return {};
}

}  // namespace

std::string UpdateServer() {
  std::string server = TestOverride("TESSEL_UPDATE_SERVER");
  if (server.empty()) return std::string(build::UpdateServer);
  if (server.back() != '/') server += '/';
  return server;
}

std::string ProductGUIDText() { return std::string(build::ProductGUID); }

std::string DeveloperFolder() {
  const std::string folder = TestOverride("TESSEL_DEVELOPER_FOLDER");
  return folder.empty() ? std::string(build::DeveloperFolder) : folder;
}

std::vector<uint8_t> TrustedUpdateKey() {
  // CMake checked the text: 64 hex digits or nothing.
  return BytesFromHex(build::UpdatePublicKeyHex).value_or(std::vector<uint8_t>{});
}

std::string UpdateCAFile() { return TestOverride("TESSEL_UPDATE_CA_FILE"); }

bool IsUpdateTestingBuild() { return build::UpdateTesting; }

}  // namespace tessel
