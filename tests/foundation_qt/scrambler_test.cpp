#include "foundation/qt/scrambler.h"
#include "foundation_qt/debug_capture_fixture.h"
#include "foundation_qt/qt_print_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessel {
namespace {

QString PrintableAscii() {
  QString text;
  for (char16_t c = 32; c < 127; ++c) text += QChar(c);
  return text;
}

TEST(Scrambler, RoundTripsAndHasTheDocumentedForm) {
  const QString texts[] = {"Hello, World!",  "a",    "exactly twenty chars", "a password longer than twenty",
                           PrintableAscii(), "ABCD", "with:colon",           " "};
  for (uint32_t seed : {0u, 1u, 0xDEADBEEFu, MachineSeed()}) {
    for (const QString& text : texts) {
      const QString encoded = EncodePassword(text, seed);
      const int digits = 2 * std::max<int>(text.size(), MinPasswordLength);
      EXPECT_TRUE(QRegularExpression(QString("^[0-9A-F]{%1}:[0-9A-F]{4}$").arg(digits)).match(encoded).hasMatch())
          << encoded.toStdString();
      EXPECT_TRUE(IsEncodedPassword(encoded));
      EXPECT_EQ(DecodePassword(encoded, seed), text) << "seed " << seed;
    }
  }
  EXPECT_EQ(EncodePassword("", 7), QString());
}

TEST(Scrambler, AnotherSeedDecodesToNothing) {
  const QString encoded = EncodePassword("Hello, World!", 1234);
  test::TDebugCapture debug;
  EXPECT_EQ(DecodePassword(encoded, 4321), QString());
}

TEST(Scrambler, DamagedCheckDecodesToNothingAndSaysSo) {
  const QString encoded = EncodePassword("Hello, World!", 99);
  const QString body = encoded.left(encoded.indexOf(':'));
  const uint16_t check = PasswordCheck(encoded);
  const QString damaged = body + ":" + QString("%1").arg(check ^ 0x0101, 4, 16, QChar('0')).toUpper();
  test::TDebugCapture debug;
  EXPECT_EQ(DecodePassword(damaged, 99), QString());
  EXPECT_EQ(debug.Pieces, QStringList{"Cannot decode password \"" + body + "\""});
}

TEST(Scrambler, PlainTextsPassThroughDecoding) {
  for (const QString& plain : {QString("secret"), QString("abcd"), QString("ABC"), QString("0A:12345"), QString()})
    EXPECT_EQ(DecodePassword(plain, 5), plain) << plain.toStdString();
  // An even run of upper-case hex digits looks encoded and is decoded.
  EXPECT_NE(DecodePassword("ABCD", 5), QString("ABCD"));
}

TEST(Scrambler, EncodedFormIsRecognised) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},        {"0A", true},      {"A", false},       {"0a", false},       {"0G", false},
      {"0A:1234", true}, {":1234", true},   {"0A:123", false},  {"0A:12345", false}, {"0A:12:4", false},
      {"0:1234", false}, {"0A:ABCD", true}, {"0A:abcd", false},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(IsEncodedPassword(text), encoded) << text;
}

TEST(Scrambler, PasswordCheckOfPlainAndEncodedTexts) {
  const std::pair<QString, uint16_t> cases[] = {
      {"", 0x0000},
      {"A", 0x4141},
      {"AB", 0x0383},
      {"0A:1A2B", 0x1A2B},
      {"0A:zzzz", uint16_t((('0' ^ 'A' ^ ':' ^ 'z' ^ 'z' ^ 'z' ^ 'z') << 8) | (('0' + 'A' + ':' + 4 * 'z') & 0xFF))},
      {QString(QChar(0x141)), 0x4141},
  };
  for (const auto& [text, check] : cases) EXPECT_EQ(PasswordCheck(text), check) << text.toStdString();
}

TEST(Scrambler, LeavesTheCallersGeneratorAsPromised) {
  SetRandomState(123);
  const QString encoded = EncodePassword("a password longer than twenty", 7);
  EXPECT_EQ(RandomState(), 123u) << "no padding, no draws from the caller's sequence";
  DecodePassword(encoded, 7);
  EXPECT_EQ(RandomState(), 123u);

  // Padding draws advance the caller's sequence: the same state gives the
  // same padding, and the next call pads differently.
  SetRandomState(123);
  const QString first = EncodePassword("short", 7);
  EXPECT_NE(RandomState(), 123u);
  const QString second = EncodePassword("short", 7);
  SetRandomState(123);
  EXPECT_EQ(EncodePassword("short", 7), first);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.left(10), second.left(10));
  EXPECT_EQ(DecodePassword(second, 7), QString("short"));
}

TEST(Scrambler, Crc32RegisterHasNoFinalComplement) {
  EXPECT_EQ(Crc32Register("123456789"), ~0xCBF43926u);
  EXPECT_EQ(Crc32Register(""), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32Register("6789", Crc32Register("12345")), ~0xCBF43926u);
}

class ScramblerInFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Saved = QDir::currentPath();
    QDir::setCurrent(Temp.path());
  }
  void TearDown() override { QDir::setCurrent(Saved); }
  QTemporaryDir Temp;
  QString Saved;
};

TEST_F(ScramblerInFolder, MachineSeedReadsARegularFileNamedAfterTheComputer) {
  const QString host = QSysInfo::machineHostName();
  ASSERT_FALSE(host.isEmpty());
  EXPECT_EQ(MachineSeed(), Crc32Register(host.toUtf8()));
  ASSERT_TRUE(QDir().mkdir(host));
  EXPECT_EQ(MachineSeed(), Crc32Register(host.toUtf8())) << "a folder of that name is not read";
  ASSERT_TRUE(QDir().rmdir(host));
  QFile file(host);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("file contents");
  file.close();
  EXPECT_EQ(MachineSeed(), Crc32Register("file contents"));
  EXPECT_NO_THROW(PasswordSelfCheck());
}

TEST(Scrambler, SelfCheckPasses) {
  EXPECT_NO_THROW(PasswordSelfCheck());
  EXPECT_STREQ(EAssertionFailed().what(), "Assertion failure");
}

}  // namespace
}  // namespace tessel
