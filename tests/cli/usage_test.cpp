// Bad usage: exit code 2, a message and a hint to --help, and no file written.

#include "cli/cli_fixture.h"

namespace tessel::test {
namespace {

struct TUsageCase {
  std::vector<std::string> Args;
  std::string Message;  // part of the first stderr line
  std::string Hint;     // the --help the hint names
};

void PrintTo(const TUsageCase& c, std::ostream* os) {
  *os << "tessel-cli";
  for (const auto& a : c.Args) *os << " " << a;
}

class UsageTest : public TCliTest, public ::testing::WithParamInterface<TUsageCase> {};
class CommandLineTest : public TCliTest {};

TEST_P(UsageTest, FailsWithExitCode2AndAHintAndWritesNothing) {
  Write("in.scr", PatternScreen(1, false));
  Write("in.tap", Concat({TapBlock(0, CodeHeader("PIC")), TapBlock(255, PatternScreen(2, false))}));
  const auto& c = GetParam();
  TRunResult r = Run(c.Args);
  EXPECT_EQ(r.ExitCode, 2) << r.Err;
  EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Try '" + c.Hint + "'"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.scr", "in.tap"}));
}

const std::string Main = "tessel-cli --help";
const std::string Render = "tessel-cli render --help";
const std::string Wav = "tessel-cli wav --help";

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(
        TUsageCase{{}, "missing command", Main}, TUsageCase{{"paint", "in.scr"}, "unknown command 'paint'", Main},
        TUsageCase{{"render", "in.scr"}, "missing output file", Render},
        TUsageCase{{"render", "in.scr", "-o"}, "option '-o' needs a value", Render},
        TUsageCase{{"render", "-o", "out.png"}, "missing input file", Render},
        TUsageCase{{"render", "in.scr", "in.tap", "-o", "out.png"}, "takes one input file", Render},
        TUsageCase{
            {"render", "in.scr", "-o", "out.png", "--zoom", "9"}, "--zoom must be a whole number from 1 to 8", Render},
        TUsageCase{{"render", "in.scr", "-o", "out.png", "--zoom", "0"}, "--zoom", Render},
        TUsageCase{{"render", "in.scr", "-o", "out.png", "--zoom", "2x"}, "not '2x'", Render},
        TUsageCase{{"render", "in.scr", "-o", "out.png", "--phase", "2"}, "--phase", Render},
        TUsageCase{{"render", "in.scr", "-o", "out.png", "--mode", "11"},
                   "--mode must be a whole number from 1 to 10",
                   Render},
        TUsageCase{{"render", "in.scr", "-o", "out.png", "--mode=-1"}, "--mode", Render},
        TUsageCase{{"render", "in.scr", "-o", "out.png", "--name", "X"}, "unknown option '--name'", Render},
        TUsageCase{{"render", "in.tap", "-o", "out.png", "--block", "0"}, "--block", Render},
        TUsageCase{{"render", "in.tap", "-o", "out.png", "--block", "99999999999"}, "--block", Render},
        TUsageCase{{"info"}, "missing input file", "tessel-cli info --help"},
        TUsageCase{{"info", "in.scr", "--zoom", "2"}, "unknown option '--zoom'", "tessel-cli info --help"},
        TUsageCase{{"info", "--json=yes", "in.scr"}, "--json takes no value", "tessel-cli info --help"},
        TUsageCase{{"convert", "in.scr", "--mode", "2"}, "missing output file", "tessel-cli convert --help"},
        TUsageCase{{"extract", "in.tap", "-x", "out.scr"}, "unknown option '-x'", "tessel-cli extract --help"},
        TUsageCase{{"save", "in.scr", "-o", "out.scr"}, "unknown option '-o'", "tessel-cli save --help"},
        TUsageCase{{"wav", "in.scr", "-o", "out.wav", "--rate", "7999"},
                   "--rate must be a whole number from 8000 to 65535",
                   Wav},
        TUsageCase{{"wav", "in.scr", "-o", "out.wav", "--rate", "65536"}, "--rate", Wav},
        TUsageCase{{"wav", "in.scr", "-o", "out.wav", "--bits", "12"}, "--bits must be 8 or 16", Wav},
        TUsageCase{{"wav", "in.scr", "-o", "out.wav", "--name", "ABCDEFGHIJK"}, "at most 10 characters", Wav},
        TUsageCase{{"wav", "in.scr", "-o", "out.wav", "--name", "\xE2\x82\xAC"}, "Latin-1", Wav},
        TUsageCase{{"wav", "in.scr", "-o", "out.wav", "--name", "\xE9t\xE9"}, "Latin-1", Wav}));

TEST_F(CommandLineTest, HelpAndVersionSucceedOnStandardOutput) {
  struct {
    std::vector<std::string> Args;
    std::string Start;
  } cases[] = {
      {{"--help"}, "Usage: tessel-cli COMMAND"},
      {{"-h"}, "Usage: tessel-cli COMMAND"},
      {{"--version"}, "tessel-cli 1."},
      {{"info", "--help"}, "Usage: tessel-cli info FILE..."},
      {{"render", "-h"}, "Usage: tessel-cli render FILE -o OUT.png"},
      {{"convert", "--help"}, "Usage: tessel-cli convert"},
      {{"extract", "--help"}, "Usage: tessel-cli extract"},
      {{"wav", "--help"}, "Usage: tessel-cli wav"},
      {{"save", "--help"}, "Usage: tessel-cli save"},
      // Help wins over what is missing or wrong after it.
      {{"render", "--help", "--zoom", "99"}, "Usage: tessel-cli render"},
  };
  for (const auto& c : cases) {
    TRunResult r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, 0) << c.Args.front();
    EXPECT_EQ(r.Out.rfind(c.Start, 0), 0u) << r.Out;
    EXPECT_EQ(r.Err, "");
  }
}

// The help of every command that takes --mode names the modes the parser takes.
TEST_F(CommandLineTest, EveryModeHelpNamesAllTenModes) {
  for (const char* command : {"render", "convert", "wav", "save", "loading"}) {
    const TRunResult r = Run({command, "--help"});
    ASSERT_EQ(r.ExitCode, 0) << command;
    const std::size_t at = r.Out.find("  --mode N ");
    ASSERT_NE(at, std::string::npos) << command;
    const std::string line = r.Out.substr(at, r.Out.find('\n', at) - at);
    EXPECT_NE(line.find("display mode 1-10 (default 1)"), std::string::npos) << command << ": " << line;
    std::vector<std::string> args = {command, "in.scr", "--mode", "11"};
    if (std::string(command) != "save") args.insert(args.end(), {"-o", "out"});
    EXPECT_NE(Run(args).Err.find("--mode must be a whole number from 1 to 10"), std::string::npos) << command;
  }
}

TEST_F(CommandLineTest, OptionSpellingsAreEquivalent) {
  Write("in.scr", PatternScreen(3, true));
  Write("-dash.scr", PatternScreen(3, true));
  ASSERT_EQ(Run({"render", "in.scr", "--mode", "5", "--zoom", "2", "-o", "a.png"}).ExitCode, 0);
  ASSERT_EQ(Run({"render", "--mode=5", "--zoom=2", "-ob.png", "in.scr"}).ExitCode, 0);
  ASSERT_EQ(Run({"render", "--output", "c.png", "--mode=5", "--zoom=2", "--", "-dash.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("a.png"), Read("b.png"));
  EXPECT_EQ(Read("a.png"), Read("c.png"));
}

}  // namespace
}  // namespace tessel::test
