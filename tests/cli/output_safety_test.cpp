// Outputs appear whole or not at all, and never in place of the input.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "cli/cli_fixture.h"

namespace tessel::test {
namespace {

class OutputSafetyTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    Tape = Concat({TapBlock(0, CodeHeader("PIC")), TapBlock(255, PatternScreen(61, true))});
    Write("game.tap", Tape);
  }
  Bytes Tape;
};

const std::vector<std::string> WritingCommands[] = {
    {"render", "game.tap", "--zoom", "2"},
    {"convert", "game.tap", "--mode", "2"},
    {"extract", "game.tap"},
    {"wav", "game.tap"},
};

TEST_F(OutputSafetyTest, OutputNamingTheInputIsRefusedWhateverItsSpelling) {
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_symlink("game.tap", Path("link.tap"));
  std::filesystem::create_hard_link(Path("game.tap"), Path("hard.scr"));
  const std::vector<std::string> before = Listing();
  const std::string spellings[] = {"game.tap", "./game.tap", "sub/../game.tap", Path("game.tap").string(),
                                   "link.tap", "hard.scr"};
  for (const auto& command : WritingCommands) {
    for (const auto& output : spellings) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"-o", output});
      TRunResult r = Run(args);
      EXPECT_EQ(r.ExitCode, 1) << command[0] << " -o " << output;
      EXPECT_NE(r.Err.find(output + ": is the input file game.tap"), std::string::npos) << r.Err;
      EXPECT_EQ(Read("game.tap"), Tape);
      EXPECT_EQ(Listing(), before);
    }
  }
}

TEST_F(OutputSafetyTest, UnwritableOutputPlaceFailsAndLeavesNothing) {
  std::filesystem::create_directory(Path("adir.png"));
  const std::vector<std::string> before = Listing();
  struct {
    std::string Output;
    std::string Error;
  } cases[] = {
      {"nofolder/out.png", "nofolder/out.png: cannot create a file in nofolder: No such file or directory"},
      {"adir.png", "adir.png: cannot write: Is a directory"},
      {"game.tap/out.png", "game.tap/out.png: cannot create a file in game.tap: Not a directory"},
  };
  for (const auto& command : WritingCommands) {
    for (const auto& c : cases) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"-o", c.Output});
      TRunResult r = Run(args);
      EXPECT_EQ(r.ExitCode, 1) << command[0] << " -o " << c.Output;
      EXPECT_EQ(r.Err, "tessel-cli: " + c.Error + "\n");
      EXPECT_EQ(Listing(), before);
      EXPECT_TRUE(std::filesystem::is_empty(Path("adir.png")));
    }
  }
}

TEST_F(OutputSafetyTest, WriteFailingHalfWayLeavesNoFileAndKeepsTheOldOne) {
  // RLIMIT_FSIZE makes the write fail part-way, as a full disk would. The
  // names are PNGs, so that render takes them too.
  TRunEnvironment limited;
  limited.FileSizeLimit = 4000;
  Write("old.png", Bytes(100, 0x11));
  for (const auto& command : WritingCommands) {
    for (std::string output : {"new.png", "old.png"}) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"-o", output});
      TRunResult r = Run(args, limited);
      EXPECT_EQ(r.ExitCode, 1) << command[0] << " -o " << output;
      EXPECT_EQ(r.Err, "tessel-cli: " + output + ": cannot write: File too large\n");
      EXPECT_EQ(Listing(), (std::vector<std::string>{"game.tap", "old.png"}));
      EXPECT_EQ(Read("old.png"), Bytes(100, 0x11));
    }
  }
}

TEST_F(OutputSafetyTest, SuccessfulOutputGetsOrdinaryPermissions) {
  ASSERT_EQ(Run({"extract", "game.tap", "-o", "pic.scr"}).ExitCode, 0);
  mode_t mask = umask(0);
  umask(mask);
  auto perms = std::filesystem::status(Path("pic.scr")).permissions();
  EXPECT_EQ(unsigned(perms), 0666u & ~unsigned(mask));
}

TEST_F(OutputSafetyTest, ReplacedOutputKeepsItsPermissions) {
  Write("pic.scr", {});
  std::filesystem::permissions(Path("pic.scr"), std::filesystem::perms(0640));
  ASSERT_EQ(Run({"extract", "game.tap", "-o", "pic.scr"}).ExitCode, 0);
  EXPECT_EQ(unsigned(std::filesystem::status(Path("pic.scr")).permissions()), 0640u);
}

TEST_F(OutputSafetyTest, OutputThroughALinkWritesItsTargetAndKeepsTheLink) {
  std::filesystem::create_directory(Path("other"));
  Write("other/old.png", {1, 2, 3});
  std::filesystem::create_symlink("other/old.png", Path("existing.png"));
  std::filesystem::create_symlink("other/new.png", Path("dangling.png"));
  for (const std::string link : {"existing.png", "dangling.png"}) {
    ASSERT_EQ(Run({"render", "game.tap", "-o", link}).ExitCode, 0) << link;
    EXPECT_TRUE(std::filesystem::is_symlink(Path(link))) << link;
  }
  EXPECT_EQ(Read("other/old.png"), Read("other/new.png"));
  EXPECT_GT(Read("other/new.png").size(), 100u);
}

// A device or a pipe is written into, never replaced by a plain file: -o
// /dev/null must leave /dev/null a device for everyone else.
TEST_F(OutputSafetyTest, DevicesAndPipesAreWrittenThroughNotReplaced) {
  if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make device nodes here";
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0666), 0);
  Bytes piped;
  std::thread reader([&] { piped = Read("pipe"); });
  TRunResult toPipe = Run({"extract", "game.tap", "-o", "pipe"});
  reader.join();
  EXPECT_EQ(toPipe.ExitCode, 0) << toPipe.Err;
  EXPECT_EQ(piped.size(), 6912u);

  EXPECT_EQ(Run({"wav", "game.tap", "-o", "null"}).ExitCode, 0);
  TRunResult toFull = Run({"wav", "game.tap", "-o", "full"});
  EXPECT_EQ(toFull.ExitCode, 1);
  EXPECT_NE(toFull.Err.find("No space left on device"), std::string::npos) << toFull.Err;
  for (const char* name : {"null", "full"}) EXPECT_TRUE(std::filesystem::is_character_file(Path(name))) << name;
  EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe")));
}

// -o /dev/stdout and its other spellings name the open descriptor: the bytes
// go through it (appending where the shell opened it with >>), and whatever
// file stands behind it keeps its earlier contents and stays itself.
TEST_F(OutputSafetyTest, StandardOutputNamesWriteThroughTheOpenDescriptor) {
  const Bytes screen = Bytes(Tape.end() - 6913, Tape.end() - 1);
  for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    Write("log", {'e', 'a', 'r', 'l', 'y', '\n'});
    struct stat before {};
    ASSERT_EQ(::stat(Path("log").c_str(), &before), 0);
    TRunEnvironment appending;
    appending.StandardOutput = Path("log").string();
    appending.AppendToStandardOutput = true;
    TRunResult r = Run({"extract", "game.tap", "-o", name}, appending);
    EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Err;
    EXPECT_EQ(Read("log"), Concat({Bytes{'e', 'a', 'r', 'l', 'y', '\n'}, screen})) << name;
    struct stat after {};
    ASSERT_EQ(::stat(Path("log").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << name << ": the log was replaced";
    EXPECT_EQ(Listing(), (std::vector<std::string>{"game.tap", "log"})) << name;

    TRunResult piped = Run({"extract", "game.tap", "-o", name});
    EXPECT_EQ(piped.ExitCode, 0) << name << ": " << piped.Err;
    EXPECT_EQ(piped.Out, std::string(screen.begin(), screen.end())) << name;
  }
}

// As cp does, an existing output the user may not write is refused, and a
// folder's sticky bit protects other users' files in it. Root may write
// anything, so the runs go as an ordinary user.
TEST_F(OutputSafetyTest, OutputTheUserMayNotWriteIsRefused) {
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();
  struct TCase {
    const char* What;
    mode_t FolderMode;
    bool OwnedByRoot;
    mode_t FileMode;
    const char* Error;
  };
  const TCase cases[] = {
      {"own read-only file", 0777, false, 0444, "old.png: cannot write: Permission denied"},
      {"root's file in a world-writable folder", 0777, true, 0644, "old.png: cannot write: Permission denied"},
      {"root's writable file in a sticky folder", 01777, true, 0666,
       "old.png: cannot replace a file of another user in a folder with the sticky bit"},
  };
  for (const TCase& c : cases) {
    if (c.OwnedByRoot && !root) continue;
    std::filesystem::remove(Path("old.png"));
    Write("old.png", {1, 2, 3});
    ASSERT_EQ(::chown(Path("old.png").c_str(), c.OwnedByRoot ? 0 : user, c.OwnedByRoot ? 0 : user), 0);
    ASSERT_EQ(::chmod(Path("old.png").c_str(), c.FileMode), 0);
    ASSERT_EQ(::chmod(Dir.c_str(), c.FolderMode), 0);
    TRunEnvironment asUser;
    asUser.User = user;
    TRunResult r = Run({"render", Path("game.tap").string(), "-o", Path("old.png").string()}, asUser);
    EXPECT_EQ(r.ExitCode, 1) << c.What;
    EXPECT_NE(r.Err.find(c.Error), std::string::npos) << c.What << ": " << r.Err;
    EXPECT_EQ(Read("old.png"), (Bytes{1, 2, 3})) << c.What;
    struct stat info {};
    ASSERT_EQ(::stat(Path("old.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.OwnedByRoot ? 0 : user) << c.What;
    EXPECT_EQ(info.st_mode & 07777, c.FileMode) << c.What;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"game.tap", "old.png"})) << c.What;
  }
  ::chmod(Dir.c_str(), 0700);
}

TEST_F(OutputSafetyTest, SaveThatCannotPrepareItsCopyFailsAndKeepsTheTape) {
  std::filesystem::create_directory(Path("game.tap.$$$"));
  TRunResult r = Run({"save", "game.tap", "--mode", "2"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err.rfind("tessel-cli: ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find("game.tap"), std::string::npos) << r.Err;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_EQ(Read("game.tap"), Tape);
  EXPECT_FALSE(Exists("game.tap.BAK"));
}

TEST_F(OutputSafetyTest, FullStandardOutputIsAFailure) {
  TRunEnvironment full;
  full.StandardOutput = "/dev/full";
  for (std::vector<std::string> args :
       {std::vector<std::string>{"info", "game.tap"}, {"info", "--json", "game.tap"}, {"--help"}}) {
    TRunResult r = Run(args, full);
    EXPECT_EQ(r.ExitCode, 1) << args[0];
    EXPECT_EQ(r.Err, "tessel-cli: cannot write to standard output\n");
  }
}

// The flushes a command makes, as strace sees them in the real process.
std::vector<std::string> Flushes(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  const std::filesystem::path log = folder / "flushes.log";
  // LeakSanitizer stops the process with ptrace at exit, which a process
  // strace already traces cannot do: in a sanitizer build it would fail the run.
  std::string command = "cd '" + folder.string() +
                        "' && ASAN_OPTIONS=detect_leaks=0 strace -qq -e trace=fsync,fdatasync,sync_file_range -o '" +
                        log.string() + "' '" + TESSEL_CLI_PATH + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
  std::ifstream in(log);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line.substr(0, line.find('(')));
  std::filesystem::remove(log);
  return calls;
}

// A new output has nothing a crash could lose but itself: it goes out
// without a flush, still through a temporary file and a rename. Replacing a
// file flushes the new contents and the folder before the old are gone.
TEST_F(OutputSafetyTest, OnlyAnOutputThatReplacesAFileIsFlushed) {
  const char* const outputs[] = {"out.png", "out.scr", "out.scr", "out.wav"};
  for (std::size_t i = 0; i < std::size(WritingCommands); ++i) {
    SCOPED_TRACE(WritingCommands[i][0]);
    std::vector<std::string> args = WritingCommands[i];
    args.insert(args.end(), {"-o", outputs[i]});
    EXPECT_EQ(Flushes(Dir, args), std::vector<std::string>{});
    ASSERT_TRUE(Exists(outputs[i]));
    const Bytes first = Read(outputs[i]);
    EXPECT_EQ(Flushes(Dir, args), (std::vector<std::string>{"fsync", "fsync"}));
    EXPECT_EQ(Read(outputs[i]), first);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"game.tap", outputs[i]}));
    std::filesystem::remove(Path(outputs[i]));
  }
}

}  // namespace
}  // namespace tessel::test
