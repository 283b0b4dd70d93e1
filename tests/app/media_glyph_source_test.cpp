/*
 * Tests the glyph source reader, the TrueType writer and the generator tool. ReadGlyphSource takes
 * a U+XXXX header line and eight rows of eight '#' or '.' cells per glyph, and it throws
 * EGlyphSourceError naming the line on bad input. BuildTrueType's output is checked for
 * reproducibility and for its loca offsets. The tool runs as a separate process, as the build runs
 * it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sstream>

#include <gtest/gtest.h>

#include "glyph_source.h"
#include "ttf_writer.h"

namespace tessel::zxfont {
namespace {

// Comment and blank lines come before the header, and text after the code point is allowed.
const char* const GoodGlyph =
    "# comment\n"
    "\n"
    "U+0041 A\n"
    "........\n"
    "..####..\n"
    ".##..##.\n"
    ".##..##.\n"
    ".######.\n"
    ".##..##.\n"
    ".##..##.\n"
    "#......#\n";

TEST(GlyphSource, ReadsRowsTopFirstWithTheLeftmostPixelInBitSeven) {
  std::istringstream in(GoodGlyph);
  const auto glyphs = ReadGlyphSource(in);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].CodePoint, 0x41u);
  // Row "..####.." is 0x3C and "#......#" is 0x81, since the leftmost cell is bit 7.
  EXPECT_EQ(glyphs[0].Rows, (std::array<uint8_t, 8>{0x00, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x81}));
}

TEST(GlyphSource, MalformedSourcesNameTheFaultyLine) {
  // Seven rows, so each case either adds the eighth row or leaves the glyph short.
  const std::string rows7 = "........\n........\n........\n........\n........\n........\n........\n";
  const struct {
    std::string Text;
    std::string Message;
  } cases[] = {
      {"A\n" + rows7 + "........\n", "line 1: expected a U+XXXX line"},
      {"U+\n" + rows7 + "........\n", "line 1: bad code point"},
      {"U+10000\n" + rows7 + "........\n", "line 1: code point outside the basic plane"},
      {"U+0041\n" + rows7, "line 1: glyph cut short"},
      {"U+0041\n" + rows7 + ".......\n", "line 9: a glyph row has 8 cells"},
      {"U+0041\n" + rows7 + "...x....\n", "line 9: a glyph row holds only '#' and '.'"},
      {"U+0041\n" + rows7 + "........\nU+41\n" + rows7 + "........\n", "line 10: code point drawn twice"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.Text);
    try {
      ReadGlyphSource(in);
      // Reached only if no exception was thrown.
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const EGlyphSourceError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

TEST(TrueTypeWriter, EmptyGlyphsTakeNoOutlineAndFontsAreReproducible) {
  std::istringstream in(std::string("U+0020\n") +
                        "........\n........\n........\n........\n........\n"
                        "........\n........\n........\n" +
                        GoodGlyph);
  const auto glyphs = ReadGlyphSource(in);
  const TFontNames names{"Probe", "Version 1.000", "none"};
  const auto font = BuildTrueType(glyphs, names);
  // Building twice from the same input must give byte-identical fonts.
  EXPECT_EQ(font, BuildTrueType(glyphs, names));
  // loca (long offsets): .notdef, space, A; the space's entry has zero length.
  const auto find = [&](const char* tag) {
    // font[5] is the low byte of the table count, enough for this small font. The lambda returns
    // the big-endian offset at +8, or 0 when the tag is absent, which the assertion below catches.
    for (std::size_t i = 12; i < 12 + 16u * font[5]; i += 16)
      if (std::equal(tag, tag + 4, font.begin() + static_cast<std::ptrdiff_t>(i)))
        return static_cast<std::size_t>(font[i + 8]) << 24 | font[i + 9] << 16 | font[i + 10] << 8 | font[i + 11];
    return std::size_t{0};
  };
  const std::size_t loca = find("loca");
  ASSERT_NE(loca, 0u);
  const auto entry = [&](int i) {
    // Long offsets take 4 bytes each; entry(i+1) minus entry(i) is the outline length of glyph i.
    // The glyphs are .notdef, then the source order.
    const std::size_t at = loca + 4 * static_cast<std::size_t>(i);
    return static_cast<uint32_t>(font[at] << 24 | font[at + 1] << 16 | font[at + 2] << 8 | font[at + 3]);
  };
  EXPECT_GT(entry(1), entry(0)) << ".notdef has an outline";
  EXPECT_EQ(entry(2), entry(1)) << "the space has none";
  EXPECT_GT(entry(3), entry(2)) << "A has one";
}

// The generator as the build runs it: a bad source fails the build step and
// leaves no font behind that a later build would take as up to date.
TEST(FontGenerator, ABadSourceFailsWithoutWritingAFont) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = dir.filePath("glyphs.txt"), target = dir.filePath("out.ttf");
  QFile f(source);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A header and a single row make the glyph cut short.
  f.write("U+0041\n........\n");
  f.close();
  QProcess tool;
  tool.start(TESSEL_ZXFONT_TOOL, {source, target});
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitCode(), 1);
  EXPECT_TRUE(tool.readAllStandardError().contains("glyph cut short"));
  // Only the source remains, so no partial out.ttf was written.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"glyphs.txt"});

  // The same target path then succeeds with the real source, showing the failure left nothing
  // behind to block it.
  tool.start(TESSEL_ZXFONT_TOOL, {TESSEL_GLYPH_SOURCE, target});
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  QFile out(target);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // The output starts with the TrueType version word.
  EXPECT_EQ(out.read(4), QByteArray("\x00\x01\x00\x00", 4));
}

}  // namespace
}  // namespace tessel::zxfont
