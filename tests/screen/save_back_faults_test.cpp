// The save path under what happens on real machines: a full file system, a
// second save of the same file at the same moment, and a kill at any moment.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "screen/save_back.h"
#include "screen/save_back_fixture.h"

namespace tessel {
namespace {

using namespace test;

const std::string BeingSaved = "the file is being saved by another program";

// The message of the ESaveError a save throws, or "ok".
std::string TrySave(const std::string& name, uint32_t fileOfs, bool tap, const Bytes& data,
                    const TRenameFile& rename = {}) {
  try {
    if (rename)
      SaveBack(name, fileOfs, tap, data, rename);
    else
      SaveBack(name, fileOfs, tap, data);
  } catch (const ESaveError& error) {
    return error.what();
  }
  return "ok";
}

std::string TrySaveWith(const std::string& name, uint32_t fileOfs, bool tap, const Bytes& data,
                        const TSaveHooks& hooks) {
  try {
    SaveBack(name, fileOfs, tap, data, hooks);
  } catch (const ESaveError& error) {
    return error.what();
  }
  return "ok";
}

std::error_code PlainRename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : std::error_code(errno, std::generic_category());
}

// Runs Body in a forked child and returns the text it produced.
std::string TextFromChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    [[maybe_unused]] auto written = ::write(fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

bool WriteFileText(const std::string& name, const std::string& text) {
  std::ofstream out(name);
  out << text;
  return bool(out);
}

// ---- a full file system ----

// A tmpfs of `bytes` mounted on Folder in a mount namespace of this (child)
// process alone, so nothing outside the test ever sees it. Root unshares the
// mount namespace; anyone else does it inside a user namespace of their own.
bool MountPrivateTmpfs(const std::string& folder, std::size_t bytes) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!WriteFileText("/proc/self/setgroups", "deny") ||
        !WriteFileText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteFileText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return false;
  }
  // Without this a mount below a shared mount would show up outside as well.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
}

// Fills the file system of Folder until less than `keep` bytes are free.
void FillUpTo(const std::string& folder, std::size_t keep) {
  struct statvfs info {};
  ::statvfs(folder.c_str(), &info);
  const std::size_t free = std::size_t(info.f_bavail) * info.f_bsize;
  if (free > keep) WriteBytes(folder + "/filler", Bytes(free - keep, 0x55));
}

class SaveBackFaultTest : public TSaveFolderTest {};

// The copy of the file cannot be written: the save says so, and the file, its
// backup and the folder are as they were. Then, with room again, it saves.
TEST_F(SaveBackFaultTest, FullFileSystemLosesNothing) {
  const std::string small = Name("small");
  fs::create_directory(small);
  const std::string report = TextFromChild([&]() -> std::string {
    std::string how = "tmpfs";
    if (!MountPrivateTmpfs(small, 256 * 1024)) {
      how = "RLIMIT_FSIZE";
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{8192, 8192};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::string problems;
    const TTapeFixture tape = MakeTape(50);
    const Bytes screen = RandomBytes(ScreenBytes, 51), backup = RandomBytes(300, 52),
                data = RandomBytes(ScreenBytes, 53);
    struct TCase {
      std::string File;
      uint32_t Ofs;
      bool Tap;
      Bytes Contents;
    };
    // A tape longer than the limit stands in for the full disk when there is no tmpfs.
    Bytes bigTape = tape.Tape;
    bigTape.resize(how == "tmpfs" ? bigTape.size() : 9000, 0xAA);
    struct TLinkedCase {
      TCase Case;
      bool Linked;
      std::size_t Room;
    };
    // A hard-linked file is written in place after a copy to its backup: with
    // room for its temporary file but not for that copy too, the old backup
    // must survive.
    Bytes linkedTape = tape.Tape;
    linkedTape.resize(40000, 0xAB);
    std::vector<TLinkedCase> cases = {{{small + "/pic.scr", 0, false, screen}, false, 4096},
                                      {{small + "/game.tap", 24, true, bigTape}, false, 4096}};
    if (how == "tmpfs") cases.push_back({{small + "/linked.tap", 24, true, linkedTape}, true, 60000});
    for (const auto& [c, linked, room] : cases) {
      WriteBytes(c.File, c.Contents);
      WriteBytes(c.File + ".BAK", backup);
      if (linked) fs::create_hard_link(c.File, small + "/other-name");
      if (how == "tmpfs") FillUpTo(small, room);
      const std::string message = TrySave(c.File, c.Ofs, c.Tap, data);
      if (message.find("The file is unchanged") == std::string::npos) problems += c.File + ": " + message + "\n";
      if (ReadBytes(c.File) != c.Contents) problems += c.File + " changed\n";
      if (ReadBytes(c.File + ".BAK") != backup) problems += c.File + ".BAK changed\n";
      if (fs::exists(c.File + ".$$$")) problems += c.File + ".$$$ left behind\n";
      if (fs::exists(c.File + ".BAK.$$$")) problems += c.File + ".BAK.$$$ left behind\n";
      fs::remove(small + "/filler");
      if (how == "tmpfs" && TrySave(c.File, c.Ofs, c.Tap, data) != "ok") problems += c.File + ": no save with room\n";
      fs::remove(c.File);
      fs::remove(c.File + ".BAK");
      fs::remove(small + "/other-name");
    }
    return how + (problems.empty() ? ": ok" : ":\n" + problems);
  });
  EXPECT_TRUE(report == "tmpfs: ok" || report == "RLIMIT_FSIZE: ok") << report;
  RecordProperty("full_disk", report);
}

// ---- two saves of one file ----

// A save in a child, held inside its swap (at the first or the second rename)
// until the test lets it go. While it is held, a second save fails at once
// with a sentence that says why, and touches nothing.
TEST_F(SaveBackFaultTest, SecondSaveWhileOneRunsFailsAtOnce) {
  for (int pauseAt : {1, 2}) {
    const Bytes old = RandomBytes(ScreenBytes, 60), oldBackup = RandomBytes(ScreenBytes, 61),
                first = RandomBytes(ScreenBytes, 62), second = RandomBytes(ScreenBytes, 63);
    WriteBytes(Name("pic.scr"), old);
    WriteBytes(Name("pic.scr.BAK"), oldBackup);
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      int renames = 0;
      const TRenameFile pausing = [&](const std::string& from, const std::string& to) {
        if (++renames == pauseAt) {
          char c = 'h';
          [[maybe_unused]] auto w = ::write(held[1], &c, 1);
          [[maybe_unused]] auto r = ::read(release[0], &c, 1);
        }
        return PlainRename(from, to);
      };
      ::_exit(TrySave(Name("pic.scr"), 0, false, first, pausing) == "ok" ? 0 : 1);
    }
    char c;
    ASSERT_EQ(::read(held[0], &c, 1), 1);

    const auto start = std::chrono::steady_clock::now();
    const std::string message = TrySave(Name("pic.scr"), 0, false, second);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(message.find(BeingSaved), std::string::npos) << "paused at rename " << pauseAt << ": " << message;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(ReadBytes(Name("pic.scr.$$$")), first) << "the running save's copy is untouched";
    EXPECT_EQ(ReadBytes(Name(pauseAt == 1 ? "pic.scr" : "pic.scr.BAK")), old) << "paused at rename " << pauseAt;

    ASSERT_EQ(::write(release[1], "g", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the held save failed";
    EXPECT_EQ(ReadBytes(Name("pic.scr")), first);
    EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), old);
    EXPECT_FALSE(fs::exists(Name("pic.scr.$$$")));
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
    EXPECT_EQ(TrySave(Name("pic.scr"), 0, false, second), "ok") << "a save after it runs normally";
  }
}

// Two processes save one file at the same moment, fifty times over, screen
// file and tape alike. Each save either succeeds or says the file is being
// saved; the file and its backup are always whole versions, nothing is lost
// and nothing is left behind.
TEST_F(SaveBackFaultTest, SimultaneousSavesLoseNothing) {
  const TTapeFixture tape = MakeTape(70);
  for (int round = 0; round < 50; ++round) {
    const bool tap = round % 2 == 1;
    const std::string file = Name(tap ? "game.tap" : "pic.scr");
    const Bytes old = tap ? tape.Tape : RandomBytes(ScreenBytes, 71);
    const Bytes data[2] = {RandomBytes(ScreenBytes, 72), RandomBytes(ScreenBytes, 73)};
    const auto image = [&](const Bytes& screen) {
      if (!tap) return screen;
      Bytes t = tape.Tape;
      uint8_t checksum = 0xFF;
      for (std::size_t i = 0; i < ScreenBytes; ++i) checksum ^= t[tape.ScreenOfs + i] = screen[i];
      t[tape.ScreenOfs + ScreenBytes] = checksum;
      return t;
    };
    WriteBytes(file, old);
    fs::remove(file + ".BAK");
    int go[2], results[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(results), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = ::fork();
      if (children[i] == 0) {
        char c;
        [[maybe_unused]] auto r = ::read(go[0], &c, 1);
        const std::string message = TrySave(file, tap ? tape.ScreenOfs : 0, tap, data[i]);
        const std::string line = std::to_string(i) + (message == "ok" ? "ok" : message) + "\n";
        [[maybe_unused]] auto w = ::write(results[1], line.data(), line.size());
        ::_exit(0);
      }
    }
    ::close(results[1]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    for (int fd : {go[0], go[1], results[0]}) ::close(fd);

    const bool ok[2] = {text.find("0ok\n") != std::string::npos, text.find("1ok\n") != std::string::npos};
    for (int i = 0; i < 2; ++i)
      if (!ok[i]) {
        EXPECT_NE(text.find(std::to_string(i) + "Cannot save"), std::string::npos) << text;
      }
    std::size_t refusals = 0;
    for (std::size_t at = 0; (at = text.find(BeingSaved, at)) != std::string::npos; ++at) ++refusals;
    ASSERT_EQ(refusals + ok[0] + ok[1], 2u) << "round " << round << ":\n" << text;
    ASSERT_TRUE(ok[0] || ok[1]) << text;
    const auto saved = ReadBytes(file), backup = ReadBytes(file + ".BAK");
    if (ok[0] && ok[1]) {
      // One after the other: the later save's backup is the earlier one's result.
      EXPECT_TRUE((saved == image(data[0]) && backup == image(data[1])) ||
                  (saved == image(data[1]) && backup == image(data[0])))
          << "round " << round;
    } else {
      EXPECT_EQ(saved, image(data[ok[0] ? 0 : 1])) << "round " << round;
      EXPECT_EQ(backup, old) << "round " << round;
    }
    EXPECT_FALSE(fs::exists(file + ".$$$")) << "round " << round;
  }
}

// ---- kill -9 ----

// What a killed save leaves: F or F.BAK holds a whole version, whatever the
// moment. A child saves version after version until it is killed at a random
// moment; the test then checks, puts a whole version back into F as a user
// would, and goes on.
TEST_F(SaveBackFaultTest, KillAtAnyMomentLeavesAWholeVersion) {
  enum class TKind { Screen, Tape, HardLinked };
  const TTapeFixture tape = MakeTape(80);
  constexpr int Versions = 32;
  std::mt19937 random(81);
  std::map<TKind, int> interrupted, midSave;
  for (TKind kind : {TKind::Screen, TKind::Tape, TKind::HardLinked}) {
    const bool tap = kind == TKind::Tape;
    const std::string file = Name(tap ? "game.tap" : "pic.scr");
    std::vector<Bytes> screens, images;
    for (int v = 0; v < Versions; ++v) {
      screens.push_back(RandomBytes(ScreenBytes, 100 + unsigned(v)));
      Bytes image = screens.back();
      if (tap) {
        image = tape.Tape;
        uint8_t checksum = 0xFF;
        for (std::size_t i = 0; i < ScreenBytes; ++i) checksum ^= image[tape.ScreenOfs + i] = screens.back()[i];
        image[tape.ScreenOfs + ScreenBytes] = checksum;
      }
      images.push_back(image);
    }
    const auto isWhole = [&](const std::optional<Bytes>& bytes) {
      return bytes && std::find(images.begin(), images.end(), *bytes) != images.end();
    };
    WriteBytes(file, images[0]);
    if (kind == TKind::HardLinked) fs::create_hard_link(file, Name("other-link"));

    for (int round = 0; round < 70; ++round) {
      const int first = int(random() % Versions);
      const pid_t child = ::fork();
      if (child == 0) {
        for (int v = first;; v = (v + 1) % Versions) TrySave(file, tap ? tape.ScreenOfs : 0, tap, screens[v]);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);

      const auto saved = ReadBytes(file), backup = ReadBytes(file + ".BAK");
      ASSERT_TRUE(isWhole(saved) || isWhole(backup)) << "kind " << int(kind) << ", round " << round;
      // Only a file written in place can be caught half written.
      if (kind != TKind::HardLinked) {
        ASSERT_TRUE(isWhole(saved)) << "kind " << int(kind) << ", round " << round;
      }
      if (fs::exists(file + ".$$$")) ++midSave[kind];
      if (!isWhole(saved)) {
        ++interrupted[kind];
        // In place, so a hard-linked file stays one file.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(backup->data()), std::streamsize(backup->size()));
      }
      if (kind == TKind::HardLinked) {
        ASSERT_EQ(ReadBytes(Name("other-link")), ReadBytes(file)) << round;
      }
    }
    fs::remove(Name("other-link"));
  }
  RecordProperty("kills_in_the_middle_of_a_save", std::to_string(midSave[TKind::Screen]) + " screen, " +
                                                      std::to_string(midSave[TKind::Tape]) + " tape, " +
                                                      std::to_string(midSave[TKind::HardLinked]) + " hard-linked");
  RecordProperty("kills_with_the_file_incomplete", std::to_string(interrupted[TKind::Screen]) + " screen, " +
                                                       std::to_string(interrupted[TKind::Tape]) + " tape, " +
                                                       std::to_string(interrupted[TKind::HardLinked]) + " hard-linked");
}

// ---- a kill after every step ----

// What each moment of a save leaves: a child saves and is killed right after
// step k, for every k until a save runs through. After every kill the file is
// under its own name and whole, the previous or the new version; the backup
// is whole (the earlier backup or the previous version); and the next save
// mends everything.
TEST_F(SaveBackFaultTest, KilledAfterAnyStepTheFileIsThereAndWhole) {
  struct TCase {
    const char* What;
    bool Tap, EarlierBackup, HardLinked, BackupIsTheFile;
  };
  const TCase cases[] = {
      {"screen file, no backup yet", false, false, false, false},
      {"screen file with a backup", false, true, false, false},
      {"tape with a backup", true, true, false, false},
      {"hard-linked tape with a backup", true, true, true, false},
      {"backup left linked to the file", false, false, false, true},
  };
  const TTapeFixture tape = MakeTape(90);
  const Bytes screen = RandomBytes(ScreenBytes, 91), newScreen = RandomBytes(ScreenBytes, 92),
              earlierBackup = RandomBytes(500, 93);
  std::string stepsSeen;
  for (const TCase& c : cases) {
    const std::string file = Name(c.Tap ? "game.tap" : "pic.scr"), backupName = file + ".BAK";
    const Bytes old = c.Tap ? tape.Tape : screen;
    Bytes saved = old;
    if (c.Tap) {
      uint8_t checksum = 0xFF;
      for (std::size_t i = 0; i < ScreenBytes; ++i) checksum ^= saved[tape.ScreenOfs + i] = newScreen[i];
      saved[tape.ScreenOfs + ScreenBytes] = checksum;
    } else {
      saved = newScreen;
    }
    const uint32_t ofs = c.Tap ? tape.ScreenOfs : 0;
    std::string steps;
    for (int killAt = 1;; ++killAt) {
      ASSERT_LT(killAt, 20) << c.What << ": the save never ran through";
      for (const auto& entry : fs::directory_iterator(Folder)) fs::remove_all(entry.path());
      WriteBytes(file, old);
      if (c.EarlierBackup) WriteBytes(backupName, earlierBackup);
      if (c.BackupIsTheFile) fs::create_hard_link(file, backupName);
      if (c.HardLinked) fs::create_hard_link(file, Name("other-name"));
      int stepPipe[2];
      ASSERT_EQ(::pipe(stepPipe), 0);
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(stepPipe[0]);
        int step = 0;
        TSaveHooks hooks;
        hooks.AfterStep = [&](const char* name) {
          if (++step != killAt) return;
          [[maybe_unused]] auto w = ::write(stepPipe[1], name, std::strlen(name));
          ::kill(::getpid(), SIGKILL);
        };
        ::_exit(TrySaveWith(file, ofs, c.Tap, newScreen, hooks) == "ok" ? 0 : 1);
      }
      ::close(stepPipe[1]);
      std::string step;
      char buffer[256];
      for (ssize_t n; (n = ::read(stepPipe[0], buffer, sizeof buffer)) > 0;) step.append(buffer, std::size_t(n));
      ::close(stepPipe[0]);
      int status = 0;
      ::waitpid(child, &status, 0);
      const std::string where = std::string(c.What) + ", killed after \"" + step + "\"";

      const auto onDisk = ReadBytes(file), backup = ReadBytes(backupName);
      ASSERT_TRUE(onDisk.has_value()) << where << ": the file is gone";
      EXPECT_TRUE(*onDisk == old || *onDisk == saved) << where << ": the file is not whole";
      if (c.EarlierBackup) {
        EXPECT_TRUE(backup == earlierBackup || backup == old) << where << ": the backup is not whole";
      } else {
        EXPECT_TRUE(!backup || *backup == old) << where << ": the backup is not whole";
      }
      if (c.HardLinked) {
        EXPECT_EQ(ReadBytes(Name("other-name")), onDisk) << where;
      }
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.What << ": the save failed";
        EXPECT_EQ(onDisk, saved) << c.What;
        EXPECT_EQ(backup, old) << c.What;
        EXPECT_FALSE(fs::exists(file + ".$$$")) << c.What;
        EXPECT_FALSE(fs::exists(backupName + ".$$$")) << c.What;
        break;
      }
      ASSERT_TRUE(WIFSIGNALED(status)) << where;
      steps += (steps.empty() ? "" : ", ") + step;
      // The user saves again: it succeeds and leaves exactly file and backup.
      EXPECT_EQ(TrySaveWith(file, ofs, c.Tap, newScreen, {}), "ok") << where;
      EXPECT_EQ(ReadBytes(file), saved) << where;
      EXPECT_TRUE(ReadBytes(backupName) == old || ReadBytes(backupName) == saved) << where;
      EXPECT_FALSE(fs::exists(file + ".$$$")) << where;
      EXPECT_FALSE(fs::exists(backupName + ".$$$")) << where;
      if (c.HardLinked) {
        EXPECT_EQ(ReadBytes(Name("other-name")), saved) << where;
      }
    }
    stepsSeen += std::string(c.What) + ": " + steps + "; ";
  }
  RecordProperty("steps_killed_after", stepsSeen);
}

}  // namespace
}  // namespace tessel
