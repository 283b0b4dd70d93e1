// The switches answered before a window opens.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/start_options.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/version_block.h"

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
  EXPECT_EQ(StartVersionText("1.2"), "tessel 1.2\n");
}

// An unknown switch is a usage error; the toolkit's own switches (and their
// values) and file names are not.
TEST(StartOptions, TheFirstUnknownSwitchIsNamed) {
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"tessel", "--bogus"}, "--bogus"},
      {{"tessel", "a.scr", "-x", "--other"}, "-x"},
      {{"tessel", "-platform", "offscreen", "a.scr"}, ""},
      {{"tessel", "--style=fusion", "-reverse"}, ""},
      {{"tessel", "-style", "--bogus"}, ""},  // the style's name, however odd
      {{"tessel", "-", "--", "--bogus"}, ""},
      {{"tessel", "/ELEVATED", "--debug"}, ""},
  };
  for (const auto& [args, unknown] : cases)
    EXPECT_EQ(ReadStartOptions(int(args.size()), args.data()).Unknown, unknown) << args.back();
  const std::string error = StartUsageError("--bogus");
  EXPECT_EQ(error.rfind("tessel: unknown option '--bogus'\nUsage: tessel", 0), 0u) << error;
}

// The help names every kind of file the window opens.
TEST(StartOptions, HelpNamesEveryKindOpened) {
  const std::string help = StartHelpText();
  for (const char* kind : {".scr", "6912 bytes", ".tap", ".tzx", ".sna", ".z80", "+3DOS", "ZIP", "[FILE]..."})
    EXPECT_NE(help.find(kind), std::string::npos) << kind;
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

// The real program, with no display to open: the error and the usage on the
// terminal, and exit status 2, before it would need one.
TEST(StartOptions, AnUnknownSwitchEndsTheProgramBeforeAnyDisplay) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  program.setProcessEnvironment(env);
  program.start(TESSEL_PROGRAM, {"--bogus", "a.scr"});
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 2);
  const QString error = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(error.startsWith("tessel: unknown option '--bogus'\nUsage: tessel")) << error.toStdString();
  EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// --version says what the title and the about box say: the program's own
// version block through the one function that fills the caption's "X.YY".
TEST(StartOptions, VersionMatchesTheTitle) {
  QProcess program;
  program.start(TESSEL_PROGRAM, {"--version"});
  ASSERT_TRUE(program.waitForFinished(20000));
  const TFileInfo info = GetFileInfo(TESSEL_PROGRAM);
  const QString shown = VersionText(QString::fromStdString(info.ProductVersion));
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), "tessel " + shown + "\n");
  TCaptionFacts facts;
  facts.ProductVersion = QString::fromStdString(info.ProductVersion);
  EXPECT_TRUE(FillCaption("Tool X.YY", facts).endsWith(" " + shown));
}

}  // namespace
}  // namespace tessel
