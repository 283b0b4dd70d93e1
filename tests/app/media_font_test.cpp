/*
 * Checks the embedded ZXSpectrumNext font at three levels: its raw TrueType bytes, its character
 * coverage through QRawFont against the glyph source named by TESSEL_GLYPH_SOURCE, and its pixels
 * when drawn at 8 px. It also checks what InstallEmbeddedFonts and InstallFont report on the debug
 * channel. TDebugLines captures that channel for its lifetime. Several tests rely on the
 * process-wide font database, so a family registered by one test stays known to the next.
 */
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/fonts.h"
#include "foundation/qt/debug_out.h"
#include "glyph_source.h"

namespace tessel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const char* const ZxFontResource = ":/tessel/fonts/ZXSpectrumNext.ttf";

// A missing or unreadable resource yields an empty array, which the size and validity assertions
// then reject.
QByteArray Resource(const char* path) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::span<const uint8_t> Bytes(const QByteArray& b) {
  return {reinterpret_cast<const uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

// Reads four bytes big-endian, as TrueType stores them; the bytes 00 01 00 00 give 0x00010000.
uint32_t Be32(const QByteArray& b, qsizetype at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Sums big-endian 32-bit words, padding a short last word with zero bytes, and lets the unsigned
// sum wrap. A length of 6 gives two words, the second being bytes 4 and 5 followed by two zeros.
uint32_t SumOfWords(const QByteArray& b, qsizetype from, qsizetype length) {
  uint32_t sum = 0;
  for (qsizetype i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (qsizetype k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < length ? static_cast<uint8_t>(b[from + i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// Captures what reaches the debug channel while it lives.
class TDebugLines {
 public:
  // Installs its hook and keeps the one it replaced, so nested captures unwind correctly only if
  // destroyed in reverse order.
  TDebugLines() : Previous(SetDebugOutHook([this](const QString& t) { Lines.push_back(t.toStdString()); })) {}
  ~TDebugLines() { SetDebugOutHook(Previous); }
  std::vector<std::string> Lines;

 private:
  TDebugOutHook Previous;
};

std::vector<zxfont::TGlyph> GlyphSource() {
  std::ifstream in(TESSEL_GLYPH_SOURCE);
  return zxfont::ReadGlyphSource(in);
}

TEST(EmbeddedFont, IsATrueTypeFileWithConsistentTablesAndChecksums) {
  const QByteArray font = Resource(ZxFontResource);
  ASSERT_GE(font.size(), 12);
  EXPECT_EQ(Be32(font, 0), 0x00010000u);
  // The table count is the big-endian 16-bit word at offset 4.
  const int count = (static_cast<uint8_t>(font[4]) << 8) | static_cast<uint8_t>(font[5]);
  std::map<std::string, std::pair<uint32_t, uint32_t>> tables;  // tag -> offset, length
  std::string previous;
  for (int i = 0; i < count; ++i) {
    // Directory entries follow the 12-byte header, 16 bytes each: tag, checksum at +4, offset at
    // +8, length at +12. Entry 2, for example, starts at 44.
    const qsizetype at = 12 + 16 * i;
    const std::string tag = font.mid(at, 4).toStdString();
    // The first tag always passes, since it is compared with an empty string.
    EXPECT_LT(previous, tag) << "the directory is sorted by tag";
    previous = tag;
    const uint32_t offset = Be32(font, at + 8), length = Be32(font, at + 12);
    ASSERT_LE(offset + length, static_cast<uint32_t>(font.size())) << tag;
    EXPECT_EQ(offset % 4, 0u) << tag;
    // The head table's stored checksum is computed with its adjustment field zeroed, so a plain
    // sum of its words would not match.
    if (tag != "head") {
      EXPECT_EQ(SumOfWords(font, offset, length), Be32(font, at + 4)) << tag;
    }
    tables[tag] = {offset, length};
  }
  for (const char* tag : {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"})
    EXPECT_TRUE(tables.count(tag)) << tag;
  EXPECT_EQ(SumOfWords(font, 0, font.size()), 0xB1B0AFBAu) << "whole-file checksum";
  EXPECT_EQ(Be32(font, tables["head"].first + 12), 0x5F0F3CF5u) << "head magic";
}

TEST(EmbeddedFont, MapsEveryDrawnCharacterAndNamesItsFamily) {
  const QRawFont raw(Resource(ZxFontResource), 8);
  ASSERT_TRUE(raw.isValid());
  EXPECT_EQ(raw.familyName(), "ZXSpectrumNext");
  const auto glyphs = GlyphSource();
  // 95 printable ASCII characters plus the two named extras make 97.
  EXPECT_EQ(glyphs.size(), 97u) << "printable ASCII, pound and copyright";
  for (const auto& g : glyphs) EXPECT_TRUE(raw.supportsCharacter(g.CodePoint)) << std::hex << g.CodePoint;
  // A character outside the source must be missing, so coverage is not vacuously true.
  EXPECT_FALSE(raw.supportsCharacter(U'€'));
}

TEST(InstallEmbeddedFonts, RegistersInOrderAndSaysSoOnTheDebugChannel) {
  // The Source Code Pro faces are embedded only when they were fetched before the
  // build, and a family the process already knows is skipped without a word;
  // every other face is accounted for, in the fixed order.
  const std::pair<const char*, const char*> fonts[] = {
      {"ZXSpectrumNext", ZxFontResource},
      {"Source Code Pro", ":/tessel/fonts/SourceCodePro-Regular.ttf"},
      {"Source Code Pro Black", ":/tessel/fonts/SourceCodePro-Black.ttf"},
      {"Source Code Pro Medium", ":/tessel/fonts/SourceCodePro-Medium.ttf"}};
  // The expected lines are built before installing, because installation changes what families()
  // returns. A family that is already known produces no line at all.
  std::vector<std::string> expected;
  for (const auto& [family, resource] : fonts) {
    if (!QFile::exists(resource))
      expected.push_back(std::string("Font \"") + family + "\" not embedded in this build");
    else if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
      expected.push_back(std::string("Font \"") + family + "\" installed...");
  }
  TDebugLines debug;
  InstallEmbeddedFonts();
  EXPECT_EQ(debug.Lines, expected);
  for (const auto& [family, resource] : fonts)
    if (QFile::exists(resource)) {
      EXPECT_THAT(QFontDatabase::families(), Contains(QString(family)));
    }
  EXPECT_THAT(QFontDatabase::families(), Contains(QStringLiteral("ZXSpectrumNext")));
}

TEST(InstallFont, AFamilyThatIsAlreadyKnownIsNotRegisteredAgain) {
  const QByteArray font = Resource(ZxFontResource);
  // Registers the family first, so the test holds whichever test ran before it.
  InstallFont("ZXSpectrumNext", Bytes(font));  // known from here on, whatever happened before
  TDebugLines debug;
  const int before = static_cast<int>(QFontDatabase::families().count("ZXSpectrumNext"));
  // The lower-case name still counts as known, so the family check ignores case. The call returns
  // false, prints nothing and adds no entry.
  EXPECT_FALSE(InstallFont("zxspectrumnext", Bytes(font)));
  EXPECT_THAT(debug.Lines, IsEmpty());
  EXPECT_EQ(QFontDatabase::families().count("ZXSpectrumNext"), before);
}

TEST(InstallFont, RejectedDataIsLeftOutSilentlyAndTheNextFontStillInstalls) {
  TDebugLines debug;
  // A TrueType version word, then text; the length comes from the literal itself.
  static const char junkBytes[] = "\x00\x01\x00\x00 not really a font";
  // The length is given explicitly because the literal starts with NUL bytes; the minus one drops
  // the terminating NUL.
  const QByteArray junk(junkBytes, sizeof junkBytes - 1);
  EXPECT_FALSE(InstallFont("Tessel Broken Font", Bytes(junk)));
  EXPECT_FALSE(InstallFont("Tessel Empty Font", {}));
  EXPECT_THAT(debug.Lines, IsEmpty());
  EXPECT_FALSE(QFontDatabase::families().contains("Tessel Broken Font"));

  // A good font under a new name still goes in after the failures; the name it
  // was registered under finds it even though the file calls itself otherwise.
  EXPECT_TRUE(InstallFont("Tessel Second Name", Bytes(Resource(ZxFontResource))));
  // Exactly one line, for the good font only.
  EXPECT_THAT(debug.Lines, ElementsAre("Font \"Tessel Second Name\" installed..."));
  QFont byName("Tessel Second Name");
  byName.setPixelSize(8);
  // QFontInfo reports the family name stored in the file, not the name it was installed under.
  EXPECT_EQ(QFontInfo(byName).family(), "ZXSpectrumNext");
}

// Draws one character the way a label does and reads back the 8 x 8 cell.
std::array<uint8_t, 8> Rendered(const QFont& font, char32_t codePoint, bool* clean) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    // Drawing on the baseline at the ascent puts the top of the glyph box on row 0. With the
    // ascent of 7 asserted below, the cell spans rows 0 to 7.
    p.drawText(0, QFontMetrics(font).ascent(), QString::fromUcs4(&codePoint, 1));
  }
  std::array<uint8_t, 8> rows{};
  *clean = true;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int grey = qGray(image.pixel(x, y));
      // Any grey strictly between 16 and 239 counts as an antialiased, partly covered pixel.
      if (grey > 16 && grey < 239) *clean = false;
      // Dark pixels set bits from bit 7 at the left, the same layout the glyph source uses.
      if (grey < 128) rows[y] |= static_cast<uint8_t>(0x80 >> x);
    }
  return rows;
}

std::string Picture(const std::array<uint8_t, 8>& rows) {
  std::string s;
  for (uint8_t r : rows) {
    // A '#' and '.' grid, so a mismatch prints as a readable picture.
    for (int x = 0; x < 8; ++x) s += (r & (0x80 >> x)) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(EmbeddedFont, RendersEveryGlyphAtEightPixelsExactlyAsDrawnInTheSource) {
  InstallEmbeddedFonts();
  QFont font("ZXSpectrumNext");
  font.setPixelSize(8);
  ASSERT_EQ(QFontInfo(font).family(), "ZXSpectrumNext");
  // These metrics make one font unit cell map one-to-one onto the 8 x 8 image; otherwise the row
  // comparison would be meaningless.
  ASSERT_EQ(QFontMetrics(font).ascent(), 7);
  ASSERT_EQ(QFontMetrics(font).horizontalAdvance('A'), 8);
  for (const auto& g : GlyphSource()) {
    bool clean = false;
    const auto rows = Rendered(font, g.CodePoint, &clean);
    EXPECT_EQ(Picture(rows), Picture(g.Rows)) << "U+" << std::hex << g.CodePoint;
    EXPECT_TRUE(clean) << "U+" << std::hex << g.CodePoint << " has partly covered pixels";
  }
}

}  // namespace
}  // namespace tessel
