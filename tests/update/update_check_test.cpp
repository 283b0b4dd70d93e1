// The update check against real HTTPS servers: nginx serving the answers the
// release script writes, and the fault server for what a hostile or broken
// network does. The user's answers come from the test.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "foundation/file_funcs.h"
#include "foundation/version_block.h"
#include "update/test_servers_fixture.h"
#include "update/update_check.h"
#include "update/update_config.h"
#include "update/update_fixture.h"
#include "update/update_log.h"

namespace tessel::test {
namespace {

const TGUID Product{0x05D7ED89, 0xC2C2, 0x4255, {0x9A, 0x90, 0x2A, 0x2A, 0x2C, 0x0F, 0x48, 0x52}};

class UpdateCheck : public TUpdateTest {
 protected:
  void SetUp() override {
    TUpdateTest::SetUp();
    static int count = 0;
    Folder = "check-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    std::filesystem::create_directories(NginxServer().Root.Path() + "/" + Folder);
    UseServer(NginxServer().Url(Folder + "/"), NginxServer().CAFile());
    Current = GetFileInfo(VERSION_PROBE_PATH).ProductVersion;
    Hooks.AskYesDefault = [this](const QString& q) {
      Questions << "yes? " + q;
      return AnswerYes;
    };
    Hooks.AskNoDefault = [this](const QString& q) {
      Questions << "no? " + q;
      return AnswerIgnore;
    };
    Hooks.ErrorBox = [this](const QString& m) { Errors << m; };
    Hooks.ShowError = [this](const std::exception& e) { Errors << QString::fromStdString(e.what()); };
    Hooks.ReadIgnoredVersion = [this] { return Ignored; };
    Hooks.WriteIgnoredVersion = [this](const QString& v) { Ignored = v; };
    Hooks.DebuggerAttached = [] { return false; };
    Hooks.ProgramPath = [] { return std::string(VERSION_PROBE_PATH); };
    Hooks.Update = [this](const TGUID&, const std::string& path, THTTPClient&, uint32_t size) {
      Updates << QString::fromStdString(path) + " " + QString::number(size);
      return UpdateResult;
    };
  }

  void UseServer(const std::string& base, const std::string& caFile) {
    SetEnv("TESSEL_UPDATE_SERVER", QString::fromStdString(base));
    SetEnv("TESSEL_UPDATE_CA_FILE", QString::fromStdString(caFile));
  }

  void Answer(const std::string& json) {
    std::ofstream(NginxServer().Root.Path() + "/" + Folder + "/Query.asp", std::ios::binary) << json;
  }

  TCheckOutcome Run(bool force = false, bool silent = false) {
    TUpdateCheck check(Hooks);
    QDeadlineTimer deadline(40000);
    check.Start(Product, force, silent);
    while (check.Outcome() == TCheckOutcome::Running && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return check.Outcome();
  }

  int Argc = 1;
  char Name[12] = "update_test";
  char* Argv[2] = {Name, nullptr};
  QCoreApplication App{Argc, Argv};
  std::string Folder;
  std::string Current;
  TUpdateCheckHooks Hooks;
  QStringList Questions, Errors, Updates;
  QString Ignored;
  bool AnswerYes = false, AnswerIgnore = false;
  TUpdateResult UpdateResult = TUpdateResult::Failed;
};

std::string Offer(const std::string& version, const std::string& size = "2359296") {
  std::string json = R"({"LastUpdate":"2026-12-01T10:00:00Z","FileInfo":{"ProductVersion":")" + version + R"("})";
  if (!size.empty()) json += R"(,"DownloadSize":)" + size;
  return json + "}";
}

TEST_F(UpdateCheck, ANewerVersionIsOfferedWithItsDateAndSizeAndDecliningIgnoresNothing) {
  Answer(Offer("9.05"));
  EXPECT_EQ(Run(), TCheckOutcome::Declined);
  const QString programDay = QString::fromStdString(DisplayDate(FileDate(VERSION_PROBE_PATH)));
  ASSERT_EQ(Questions.size(), 2);
  EXPECT_EQ(Questions[0], "yes? New version 9.05 was released on 01 Dec 2026.\n\n(You're currently running v" +
                              QString::fromStdString(Current) + " from " + programDay +
                              ")\n\nDownload & Install (2.25 Mb)?");
  EXPECT_EQ(Questions[1], "no? Ignore this version?");
  EXPECT_EQ(Ignored, "");
  const QStringList log = LogLines();
  EXPECT_TRUE(log.contains("CheckUpdate(\"{05D7ED89-C2C2-4255-9A90-2A2A2C0F4852}\")"));
  EXPECT_TRUE(log.contains("LatestVersion = \"9.05\", CurrentCersion=\"" + QString::fromStdString(Current) + "\""));
  // The question's line in the log: every line break a blank.
  EXPECT_TRUE(log.contains("New version 9.05 was released on 01 Dec 2026.  (You're currently running v" +
                           QString::fromStdString(Current) + " from " + programDay +
                           ")  Download & Install (2.25 Mb)"));
}

TEST_F(UpdateCheck, YesHandsOverToTheDownload) {
  Answer(Offer("9.05", "1023"));
  AnswerYes = true;
  EXPECT_EQ(Run(), TCheckOutcome::Failed);
  EXPECT_EQ(Updates, QStringList{QString(VERSION_PROBE_PATH) + " 1023"});
  EXPECT_TRUE(Questions[0].endsWith("Download & Install (1023 bytes)?"));
  EXPECT_EQ(Errors, QStringList{"Unable to update!"});
}

TEST_F(UpdateCheck, ACancelledDownloadIsNoError) {
  Answer(Offer("9.05"));
  AnswerYes = true;
  UpdateResult = TUpdateResult::Cancelled;
  EXPECT_EQ(Run(), TCheckOutcome::Cancelled);
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(UpdateCheck, SameOrOlderVersionsAreNotOffered) {
  for (const std::string& version : {Current, std::string("0.50")}) {
    Answer(Offer(version));
    EXPECT_EQ(Run(), TCheckOutcome::NotUpdating) << version;
  }
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_TRUE(LogLines().contains("Not updating"));
}

TEST_F(UpdateCheck, TheIgnoredVersionIsNotOfferedUnlessForced) {
  Answer(Offer("9.05"));
  AnswerIgnore = true;
  EXPECT_EQ(Run(), TCheckOutcome::Declined);
  EXPECT_EQ(Ignored, "9.05");
  Questions.clear();
  EXPECT_EQ(Run(), TCheckOutcome::NotUpdating);
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_TRUE(LogLines().contains("IgnoredVersion=\"9.05\""));
  EXPECT_EQ(Run(true), TCheckOutcome::Declined) << "ForceCheck disregards the ignored version";
}

TEST_F(UpdateCheck, WithoutFileInfoTheDateDecides) {
  Answer(R"({"LastUpdate":"2999-01-01T00:00:00Z"})");
  EXPECT_EQ(Run(), TCheckOutcome::Declined);
  ASSERT_FALSE(Questions.isEmpty());
  EXPECT_TRUE(
      Questions[0].startsWith("yes? New version  was released on 01 Jan 2999.\n\n(You're currently running v from "));
  EXPECT_TRUE(LogLines().contains("Unable to read FileInfo Element"));
  Questions.clear();
  Answer(R"({"LastUpdate":"2001-01-01T00:00:00Z"})");
  EXPECT_EQ(Run(), TCheckOutcome::NotUpdating);
}

TEST_F(UpdateCheck, AnswersTheCheckCannotUse) {
  struct {
    const char* Json;
    TCheckOutcome Outcome;
    const char* LogLine;
  } cases[] = {
      {R"({"FileInfo":{"ProductVersion":"9.05"}})", TCheckOutcome::NoLastUpdate, "Unable to read LastUpdate field"},
      {R"({"LastUpdate":"2026-12-01T10:00:00Z","FileInfo":{}})", TCheckOutcome::NotUpdating,
       "Unable to read ProductVersion field from FileInfo Element"},
      {"not json", TCheckOutcome::NotJSON, nullptr},
      {"", TCheckOutcome::NoAnswer, nullptr},
  };
  for (const auto& c : cases) {
    Answer(c.Json);
    EXPECT_EQ(Run(), c.Outcome) << c.Json;
    if (c.LogLine) {
      EXPECT_TRUE(LogLines().contains(c.LogLine)) << c.Json;
    }
  }
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(UpdateCheck, DownloadSizeTakesTextAndShowsNothingWhenMissing) {
  struct {
    const char* Size;
    const char* Ending;
  } cases[] = {{"", "Download & Install?"},
               {"0", "Download & Install?"},
               {R"("2048")", "Download & Install (2.00 Kb)?"},
               {R"("lots")", "Download & Install?"}};
  for (const auto& c : cases) {
    Questions.clear();
    Answer(Offer("9.05", c.Size));
    Run();
    ASSERT_FALSE(Questions.isEmpty());
    EXPECT_TRUE(Questions[0].endsWith(c.Ending)) << Questions[0].toStdString();
  }
}

// A size written with a fraction is the reader's conversion error: it ends the
// check with the application's error box.
TEST_F(UpdateCheck, AFractionalDownloadSizeIsAnError) {
  Answer(Offer("9.05", "1.5"));
  EXPECT_EQ(Run(), TCheckOutcome::Error);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains("1.5")) << Errors[0].toStdString();
  EXPECT_TRUE(Questions.isEmpty());
}

// What the network does wrong ends the check quietly, with one log line.
TEST_F(UpdateCheck, FailuresOfTheServerEndTheCheckQuietly) {
  struct {
    std::string Base;
    const char* Class;
  } cases[] = {
      {FaultServer().Url("status/404/"), "Exception EHTTPStatusError: "},
      {FaultServer().Url("redirect-http/"), "Exception EHTTPTransportError: "},
      {FaultServer().OtherNameUrl(""), "Exception EHTTPTransportError: "},
      {FaultServer().Url("big/2000000/"), "Exception EHTTPTooLarge: "},
      {FaultServer().Url("empty/"), nullptr},
  };
  for (const auto& c : cases) {
    UseServer(c.Base, FaultServer().CAFile());
    EXPECT_EQ(Run(), TCheckOutcome::NoAnswer) << c.Base;
    if (!c.Class) continue;
    const QStringList log = LogLines();
    const QString tail = " when downloading \"" + QString::fromStdString(c.Base) +
                         "Query.asp?ID={05D7ED89-C2C2-4255-9A90-2A2A2C0F4852}\"";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const QString& l) { return l.startsWith(c.Class) && l.endsWith(tail); }))
        << c.Base << "\n"
        << log.join("\n").toStdString();
  }
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(UpdateCheck, AnUnknownCertificateAuthorityIsRefused) {
  Answer(Offer("9.05"));
  SetEnv("TESSEL_UPDATE_CA_FILE", "");
  EXPECT_EQ(Run(), TCheckOutcome::NoAnswer);
  EXPECT_TRUE(Questions.isEmpty());
}

// The question to the server runs off the GUI thread: while a server keeps
// silent for the whole time allowed, the event loop goes on.
TEST_F(UpdateCheck, ASilentServerTimesOutWhileTheEventLoopRuns) {
  UseServer(FaultServer().Url("hang/"), FaultServer().CAFile());
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(100);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Run(), TCheckOutcome::NoAnswer);
  EXPECT_GE(clock.elapsed(), 19000);
  EXPECT_LE(clock.elapsed(), 30000);
  EXPECT_GT(ticks, 150) << "the event loop stood still while the server kept silent";
}

}  // namespace
}  // namespace tessel::test
