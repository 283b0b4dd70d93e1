// The switches answered before a window opens.
#include <gtest/gtest.h>

#include "app/start_options.h"

namespace tessel {
namespace {

TEST(StartOptions, HelpVersionAndDebugAnywhereBeforeTheEndOfSwitches) {
  const struct {
    std::vector<const char*> Args;
    bool Help, Version, Debug;
  } cases[] = {
      {{"tessel"}, false, false, false},
      {{"tessel", "--help"}, true, false, false},
      {{"tessel", "pic.scr", "-h"}, true, false, false},
      {{"tessel", "--version"}, false, true, false},
      {{"tessel", "--debug", "game.tap"}, false, false, true},
      {{"tessel", "--", "--help"}, false, false, false},  // a file named --help
      {{"tessel", "/ELEVATED", "help.scr"}, false, false, false},
  };
  for (const auto& c : cases) {
    const TStartOptions o = ReadStartOptions(int(c.Args.size()), c.Args.data());
    EXPECT_EQ(o.Help, c.Help) << c.Args.back();
    EXPECT_EQ(o.Version, c.Version) << c.Args.back();
    EXPECT_EQ(o.Debug, c.Debug) << c.Args.back();
  }
  EXPECT_EQ(StartHelpText().rfind("Usage: tessel", 0), 0u);
  EXPECT_EQ(StartVersionText().rfind("tessel ", 0), 0u);
}

// Root for a user: no update switch in any spelling, and no window under
// pkexec; root on its own, and any user, start as always.
TEST(StartOptions, RootForAnotherUserIsRefusedUpdateSwitchesAndUnderPkexecTheWindow) {
  const char* const pkexec = "1000";
  const struct {
    bool Root;
    const char *PkexecUid, *SudoUid;
    std::vector<const char*> Args;
    const char* Refused;  // a word of the refusal, or empty
  } cases[] = {
      {true, pkexec, nullptr, {"tessel", "/AUTOUPDATE=/home/u/payload.sh"}, "update switch"},
      {true, nullptr, "1000", {"tessel", "x.scr", "/autoupdate:/home/u/payload.sh"}, "update switch"},
      {true, nullptr, "1000", {"tessel", "/Elevated"}, "update switch"},
      {true, nullptr, "1000", {"tessel", "/STAGING=/tmp/x"}, "update switch"},
      {true, pkexec, nullptr, {"tessel"}, "window"},
      {true, pkexec, nullptr, {"tessel", "x.scr"}, "window"},
      {true, nullptr, "1000", {"tessel", "x.scr"}, ""},            // sudo tessel: root's own choice
      {true, nullptr, "1000", {"tessel", "--", "/AUTOUPDATE=x"}, ""},  // a file of that name
      {true, nullptr, "1000", {"tessel", "/home/u/staging/a.scr"}, ""},
      // The command-line rules read this as the switch /STAGING- and more.
      {true, nullptr, "1000", {"tessel", "/staging-notes/a.scr"}, "update switch"},
      {true, "", "", {"tessel", "/AUTOUPDATE=/opt/tessel/tessel"}, ""},  // root alone
      {false, pkexec, "1000", {"tessel", "/AUTOUPDATE=/opt/tessel/tessel"}, ""},
  };
  for (const auto& c : cases) {
    const std::string why = RootStartRefusal(c.Root, c.PkexecUid, c.SudoUid, int(c.Args.size()), c.Args.data());
    EXPECT_EQ(why.empty(), std::string(c.Refused).empty()) << c.Args.back() << ": " << why;
    EXPECT_NE(why.find(c.Refused), std::string::npos) << c.Args.back() << ": " << why;
  }
}

}  // namespace
}  // namespace tessel
