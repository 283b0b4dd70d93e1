#pragma once
// The switches the self-update puts on a command line. Header-only: the
// program's start-up refuses them as root on a user's behalf whether or not
// the build has the self-update.

#include <array>
#include <string_view>

namespace tessel {

inline constexpr std::array<std::string_view, 3> UpdateSwitchNames = {"AUTOUPDATE", "ELEVATED", "STAGING"};

}  // namespace tessel
