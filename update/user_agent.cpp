#include "update/user_agent.h"

#include <stdexcept>

#include "foundation/program_folder.h"
#include "foundation/version_block.h"
#include "update/build_constants.h"

namespace tessel {

std::string TesselUserAgent() {
  std::string version;
  try {
    version = GetFileInfo(ProgramFile()).ProductVersion;
  } catch (const std::runtime_error&) {
    // A test program or a stripped copy has no version block; the build knows its version.
  }
  if (version.empty()) version = NormalizeProductVersion(std::string(build::ProjectVersion));
  return "Tessel/" + version + " (Linux)";
}

}  // namespace tessel
