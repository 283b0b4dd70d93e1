#pragma once
// The self-update's configuration: the constants the build was configured with
// (cmake/SelfUpdate.cmake). Only a build made with TESSEL_UPDATE_TESTING lets
// the environment replace the server and add a CA, for a local test server; in
// any other build nothing outside the program changes where it asks or whom it
// trusts.

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

// The update server's base address, ending in "/". A test build takes
// $TESSEL_UPDATE_SERVER instead when that is set and not empty.
std::string UpdateServer();

// The product's identifier in registry form: "{" 8-4-4-4-12 upper-case hex "}".
std::string ProductGUIDText();

// The folder whose existence switches the update log on; a test build takes
// $TESSEL_DEVELOPER_FOLDER instead when that is set and not empty.
std::string DeveloperFolder();

// The 32-byte Ed25519 public key of the release signer; empty when the build
// names none, in which case no release verifies.
std::vector<uint8_t> TrustedUpdateKey();

// A CA file to trust besides the system's store: $TESSEL_UPDATE_CA_FILE in a
// test build, else empty.
std::string UpdateCAFile();

// Whether this is a test build whose server the environment may replace.
bool IsUpdateTestingBuild();

}  // namespace tessel
