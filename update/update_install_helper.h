#pragma once
// The install helper's one job, run as root through pkexec: install the
// update that the invoking user downloaded into the installation the helper
// belongs to. It takes the signed download from the user's hand-over place
// (update/update_handover.h), copies it into a folder only root can write
// (inside the installation, so the last step is a rename on one file
// system), checks the signature there and that the signed version is newer
// than the installed one, unpacks it there and renames each program over
// its old file: at every moment each program file is the old one or the new
// one, whole. It starts nothing: the user's own program, waiting for it,
// starts the new version as the user.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

struct TInstallRequest {
  uid_t User = 0;             // who asked (PKEXEC_UID)
  std::string HandOverBase;   // that user's hand-over base (HandOverBase)
  std::string InstallFolder;  // the installation's program folder, ending in "/"
  // The version the user was asked about; the signed one must be the same.
  std::string ExpectedVersion;
  std::vector<uint8_t> TrustedKey;
};

struct TInstallOutcome {
  bool Installed = false;
  std::string Version;  // the signed version, once the signature held
  std::string Why;      // why nothing was installed
};

TInstallOutcome InstallRelease(const TInstallRequest& request);

// The names a release may install, the program last: once it is new, so is
// everything else.
inline constexpr const char* InstalledFileNames[] = {"tessel-cli", "tessel"};

// Names of the helper's work folders inside the installation; a helper that
// was killed leaves one, and the next run removes it.
inline constexpr const char* InstallWorkPrefix = ".tessel-update-";

}  // namespace tessel
