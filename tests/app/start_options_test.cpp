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

}  // namespace
}  // namespace tessel
