// The self-update's texts: versions compared, time stamps, the switches taken
// out of a command line, and the parameters the staged program is given.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "foundation/date_time.h"
#include "foundation/qt/command_line.h"
#include "foundation_qt/qt_print_fixture.h"
#include "update/update_completion.h"
#include "update/update_download.h"
#include "update/update_log.h"
#include "update/update_version.h"

namespace tessel {
namespace {

TEST(UpdateVersion, OneDigitAfterTheLastDotCountsAsTwo) {
  struct {
    const char* Text;
    double Number;
  } cases[] = {{"1.5", 1.05}, {"1.10", 1.10},  {"2.10", 2.10}, {"1.05", 1.05}, {"7", 7},
               {"1,5", 1.5},  {"12.3", 12.03}, {"x", 0},       {"", 0},        {"2.0.3", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(VersionNumber(c.Text), c.Number) << c.Text;
  // What the check decides with them.
  EXPECT_LT(VersionNumber("1.5"), VersionNumber("1.10"));
  EXPECT_GT(VersionNumber("1.10"), VersionNumber("1.5"));
}

TEST(UpdateLog, TimestampsAlwaysShowSecondsAndLeaveOutDayZero) {
  std::setlocale(LC_ALL, "C");
  const TDateTime day = EncodeDate(2023, 1, 15);
  EXPECT_EQ(UpdateTimestamp(day + EncodeTime(14, 5, 9, 0)), "15 Jan 2023 14:05:09");
  EXPECT_EQ(UpdateTimestamp(day), "15 Jan 2023 00:00:00");
  EXPECT_EQ(UpdateTimestamp(EncodeTime(12, 30, 0, 0)), "12:30:00");
  EXPECT_EQ(UpdateTimestamp(std::nan("")), "");
  EXPECT_EQ(DisplayDate(day + 0.75), "15 Jan 2023");
  EXPECT_EQ(DisplayDate(0.5), "");
}

struct TSwitchCase {
  const char* Before;
  const char* After;
  bool HadAutoUpdate = true;
};

// The update's own switches come out of the command line before the
// installed program sees it, each as a whole argument; the user's parameters
// stay as they were, whatever their text holds.
TEST(UpdateSwitches, TheUpdatesSwitchesGoAndTheUsersParametersStayWhole) {
  const TSwitchCase cases[] = {
      {R"( x.scr /AUTOUPDATE="/opt/my apps/tessel")", "x.scr"},
      {R"( /autoupdate="/opt/tessel" x.scr)", "x.scr"},
      {R"( /AUTOUPDATE:/opt/tessel x.scr)", "x.scr"},
      {R"( /AutoUpdate=C:\Temp\x.zip x.scr)", "x.scr"},
      {R"( "/home/u/a b.scr" /AUTOUPDATE="/opt/tessel)", R"("/home/u/a b.scr")"},
      {R"( /AUTOUPDATE=/opt/tessel)", ""},
      {R"( "/home/u/staging/my screen.scr" /AUTOUPDATE="/opt/tessel")", R"("/home/u/staging/my screen.scr")"},
      {R"( "/home/u/AutoUpdate/a.scr" /AUTOUPDATE="/opt/tessel" /ELEVATED)", R"("/home/u/AutoUpdate/a.scr")"},
      {R"( "/data/ELEVATED /STAGING=x.scr" /staging="/run/u")", R"("/data/ELEVATED /STAGING=x.scr")", false},
      {R"( x.scr)", "x.scr", false},
  };
  for (const auto& c : cases) {
    bool hadAutoUpdate = false;
    EXPECT_EQ(WithoutUpdateSwitches(c.Before, &hadAutoUpdate), c.After) << c.Before;
    EXPECT_EQ(hadAutoUpdate, c.HadAutoUpdate) << c.Before;
  }
}

// The program path goes in quotes whatever it holds: outside quotes the
// command-line rules would drop its "/".
TEST(UpdateParameters, TheStagedProgramGetsTheUsersParametersAndTheInstalledPath) {
  EXPECT_EQ(StagedParameters(R"("/opt/tessel/tessel" "/home/u/a b.scr")", "/opt/tessel/tessel"),
            R"("/home/u/a b.scr" /AUTOUPDATE="/opt/tessel/tessel")");
  EXPECT_EQ(StagedParameters(R"("/opt/tessel/tessel")", "/opt/tessel/tessel"), R"( /AUTOUPDATE="/opt/tessel/tessel")");
  TCommandLineParser parser(StagedParameters(R"("/usr/bin/tessel" x.scr)", "/usr/bin/tessel"));
  EXPECT_EQ(parser.ParamStr("AUTOUPDATE", {}), "/usr/bin/tessel");
  EXPECT_EQ(parser.ParamStr(1), "x.scr");
}

}  // namespace
}  // namespace tessel
