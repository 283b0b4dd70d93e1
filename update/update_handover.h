#pragma once
// Where a user's program leaves a signed download for the install helper, and
// how the helper, as root, takes it. The place follows from the user's id
// alone: root trusts nothing of the user's environment, and a user's
// program that runs with another XDG_RUNTIME_DIR puts a copy there first.
//
//   /run/user/UID/AutoUpdate/tessel.release     when /run/user/UID is the
//                                               user's private runtime folder
//   HOME/.cache/AutoUpdate/tessel.release       otherwise, HOME from the account

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "foundation/file_handle.h"

namespace tessel {

// The program the install helper installs, and the name it takes the
// download under.
inline constexpr const char* InstalledProgramName = "tessel";

// The folder that holds "AutoUpdate/" for the user, ending in "/"; empty when
// the user has neither a runtime folder nor an account with a home.
std::string HandOverBase(uid_t uid);

// The signed download's place below Base: Base + "AutoUpdate/tessel.release".
std::string HandOverReleaseFile(const std::string& base);

// Opens the download below Base for the helper, refusing (false, with the
// reason) anything but a regular file no larger than MaxBytes that belongs to
// Uid, in an "AutoUpdate" folder closed to others, in a Base that Uid owns and
// nobody else may write. No link is followed at any of the three steps, and a
// FIFO or a device is never opened.
bool OpenHandOverRelease(const std::string& base, uid_t uid, uint64_t maxBytes, TFileHandle& file,
                         std::string& why);

}  // namespace tessel
