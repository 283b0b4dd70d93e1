/*
 * Tests for the number and text helpers: bit counting, range checks, random ranges, one-based
 * character access, filtering by a character set, size and date texts, GUID texts, float parsing
 * and list search. Dates are day counts with the time of day as the fraction, built by EncodeDate
 * and EncodeTime and formatted by DateText, TimeText and DateTimeText. One test compiles a Russian
 * locale and reads dates and sizes in a child, so the locale of this process never changes. Most
 * tests walk a table of cases and tag each failure with its input.
 */
#include "foundation/text_funcs.h"

#include "temp_dir_fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace tessel {
namespace {

TEST(Numbers, CountBitsAgreesWithShifting) {
  const uint32_t values[] = {0, 1, 0x80000000u, 0xFFFFFFFFu, 0x55555555u, 0x12345678u, 6912};
  for (uint32_t v : values) {
    int slow = 0;
    // Reference count: adds the lowest bit and shifts right until the value is zero.
    for (uint32_t x = v; x; x >>= 1) slow += int(x & 1);
    EXPECT_EQ(CountBits(v), slow) << v;
  }
  EXPECT_EQ(CountBits(0xFFFFFFFFu), 32);
}

// CountBits runs on the POPCNT instruction where the processor has it: every
// byte value in every place of the word counts as shifting counts it.
TEST(Numbers, CountBitsAgreesWithShiftingForEveryByteValueInEveryPlace) {
  for (uint32_t v = 0; v < 256; ++v) {
    int slow = 0;
    for (uint32_t x = v; x; x >>= 1) slow += int(x & 1);
    for (int place = 0; place < 4; ++place) EXPECT_EQ(CountBits(v << (8 * place)), slow) << v << " at " << place;
  }
}

TEST(Numbers, Ranges) {
  EXPECT_TRUE(InRange(5, 5, 7));
  EXPECT_TRUE(InRange(7, 5, 7));
  EXPECT_FALSE(InRange(8, 5, 7));
  EXPECT_EQ(EnsureRange(-3, 0, 10), 0);
  EXPECT_EQ(EnsureRange(13, 0, 10), 10);
  EXPECT_EQ(EnsureRange(4, 0, 10), 4);
  EXPECT_EQ(Min(3, -2), -2);
}

TEST(Numbers, RandomRangeIsInclusiveOnBothEnds) {
  std::set<int64_t> seen;
  // With 2000 draws, all five values from -2 to 2 are expected to appear, which shows that both
  // ends are reachable.
  for (int i = 0; i < 2000; ++i) {
    const int64_t v = RandomRange(-2, 2);
    ASSERT_TRUE(v >= -2 && v <= 2) << v;
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(RandomRange(7, 7), 7);
  // Bounds given in the wrong order are taken as the same range, not as an error.
  const int64_t swapped = RandomRange(9, 3);
  EXPECT_TRUE(swapped >= 3 && swapped <= 9);
}

TEST(Texts, CharAtIsOneBasedAndChecked) {
  std::string text = "abc";
  EXPECT_EQ(CharAt(text, 1), 'a');
  EXPECT_EQ(CharAt(text, 3), 'c');
  SetCharAt(text, 2, 'X');
  EXPECT_EQ(text, "aXc");
  // Position 0 and positions past the length throw rather than reading outside the text.
  EXPECT_THROW(CharAt(text, 0), std::out_of_range);
  EXPECT_THROW(CharAt(text, 4), std::out_of_range);
  EXPECT_THROW(SetCharAt(text, 4, 'y'), std::out_of_range);
}

TEST(Texts, KeepChars) {
  EXPECT_EQ(KeepChars("a1-b2_c3", "0123456789"), "123");
  // In "Größe €5" the ß is a single character and not in the set, so it is dropped along with €,
  // leaving G, r, ö, e, the space and 5.
  EXPECT_EQ(KeepChars("Größe €5", "Gröe5 "), "Gröe 5");  // ö is 246: in a set; € is above 255: never
  // Even with € listed in the set it is removed, so the set can only hold characters up to 255.
  EXPECT_EQ(KeepChars("x€y", "€xy"), "xy");
  EXPECT_EQ(KeepChars("abc", ""), "");
  EXPECT_EQ(KeepChars("\xFF"
                      "a",
                      "a"),
            "a");  // a stray byte is no letter of the set
}

TEST(Texts, SizeText) {
  struct TCase {
    int Decimals, Base;
    int64_t Size;
    std::string Expected;
  };
  // Sizes below the base stay in bytes, and from the base upward the value is divided. 6912 / 1024
  // = 6.75 is shown as "6.8" with one decimal. 1536 / 1024 = 1.5 rounds to "2" with none. The
  // largest int64 comes out as "8.00 Eb".
  const TCase cases[] = {
      {2, 1024, 0, "0 bytes"},         {2, 1024, 512, "512 bytes"},
      {2, 1024, 1023, "1023 bytes"},   {2, 1024, 1024, "1.00 Kb"},
      {2, 1024, 1536, "1.50 Kb"},      {2, 1024, 3LL << 30, "3.00 Gb"},
      {1, 1024, 6912, "6.8 Kb"},       {0, 1024, 1536, "2 Kb"},
      {2, 1000, 1536, "1.50 KB"},  // Base 1000 only changes the letter
      {2, 1000, 1000, "1000 bytes"},   {2, 1024, std::numeric_limits<int64_t>::max(), "8.00 Eb"},
      {2, 1024, 1LL << 60, "1.00 Eb"}, {2, 1024, -1, "-1 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.Decimals, c.Base, c.Size), c.Expected) << c.Size;
  // Only 1000 and 1024 are accepted bases; 1023 throws.
  EXPECT_THROW(SizeText(2, 1023, 1), std::invalid_argument);
}

TEST(Texts, DateTimeTexts) {
  const double day = EncodeDate(2023, 1, 15);
  const double time = EncodeTime(14, 5, 9, 0);
  struct TCase {
    double Value;
    bool AlwaysTime, Seconds;
    std::string Expected;
  };
  // Seconds are shown when they are nonzero or when asked for. A whole day shows a time only with
  // AlwaysTime. A value of 0 means no date at all, and 23:59:59.999 is truncated rather than
  // rolled over into the next day.
  const TCase cases[] = {
      {day + time, false, false, "15 Jan 2023 14:05:09"},
      {day + EncodeTime(14, 5, 0, 0), false, false, "15 Jan 2023 14:05"},
      {day + EncodeTime(14, 5, 0, 0), false, true, "15 Jan 2023 14:05:00"},
      {day, false, false, "15 Jan 2023"},
      {day, true, false, "15 Jan 2023 00:00"},
      {EncodeDate(2024, 12, 3), false, false, "03 Dec 2024"},
      {time, false, false, "14:05:09"},
      {0, false, false, ""},
      {0, true, false, "00:00"},
      {std::nan(""), true, true, ""},
      {day + EncodeTime(23, 59, 59, 999), false, false, "15 Jan 2023 23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeText(c.Value, c.AlwaysTime, c.Seconds), c.Expected) << c.Value;
}

TEST(Texts, DateTextAndTimeTextOnTheirOwn) {
  EXPECT_EQ(DateText(0.5), "");
  EXPECT_EQ(DateText(std::nan("")), "");
  // Day 1 is 31 Dec 1899, so the count starts from 30 Dec 1899. Any value below 1 has no date
  // part.
  EXPECT_EQ(DateText(1), "31 Dec 1899");
  EXPECT_EQ(DateText(EncodeDate(2000, 2, 29) + 0.75), "29 Feb 2000");
  EXPECT_EQ(TimeText(EncodeDate(2000, 2, 29) + 0.75), "18:00");
  EXPECT_EQ(TimeText(0.75, true), "18:00:00");
  EXPECT_EQ(TimeText(std::nan("")), "");
  for (double far : {1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(DateText(far), "");
    // The fraction of 1e300 is zero, so its time is midnight while its date is out of range.
    // Infinity gives no text at all.
    EXPECT_EQ(TimeText(far), far == 1e300 ? "00:00" : "");
    EXPECT_EQ(DateTimeText(far), "");
  }
}

// Compiles a locale into a private folder (the system may have none installed)
// and asks a child process, so the process locale stays as it was.
TEST(Texts, DatesAndSizesFollowTheUserLocale) {
  test::TTempDir dir;
  // localedef writes the compiled locale into the temporary folder, and a nonzero exit skips the
  // test instead of failing it.
  const std::string command = "localedef -i ru_RU -f UTF-8 '" + (dir / "ru_RU.UTF-8") + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef or its ru_RU source is missing";
  const std::string text = test::TextFromChild([&] {
    // LOCPATH makes setlocale look for the locale in the private folder only in the child.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) return std::string("no locale");
    return DateText(EncodeDate(2023, 2, 15)) + "|" + SizeText(2, 1024, 1536);
  });
  EXPECT_EQ(text, "15 Фев 2023|1,50 Kb");  // the Cyrillic month upper-cased, the comma as separator
}

TEST(Texts, GUIDTextRoundTrip) {
  const TGUID g{0x01234567u, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(GUIDText(g), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  TGUID back;
  // Hex digits are accepted in lower case and written in upper case.
  ASSERT_TRUE(TryTextToGUID("{01234567-89ab-cdef-0123-456789abcdef}", back));
  EXPECT_EQ(back, g);
  EXPECT_EQ(GUIDText(TGUID{}), "{00000000-0000-0000-0000-000000000000}");
  // Refused: empty text, missing braces, a non-hex digit, a wrong separator and trailing text.
  for (const char* bad : {"", "01234567-89AB-CDEF-0123-456789ABCDEF", "{01234567-89AB-CDEF-0123-456789ABCDEG}",
                          "{01234567-89AB-CDEF+0123-456789ABCDEF}", "{01234567-89AB-CDEF-0123-456789ABCDEF}x"})
    EXPECT_FALSE(TryTextToGUID(bad, back)) << bad;
}

TEST(Texts, TextToFloatTakesBothSeparators) {
  struct TCase {
    std::string Text;
    bool Ok;
    double Value;
  };
  // Either dot or comma is the decimal separator, but not both together. Surrounding spaces are
  // trimmed. Infinity, NaN, doubled signs and overflow all fail.
  const TCase cases[] = {{"1.5", true, 1.5}, {"1,5", true, 1.5},    {"-2,25", true, -2.25}, {"+3", true, 3},
                         {" 42 ", true, 42}, {".5", true, 0.5},     {"1e3", true, 1000},    {"", false, 0},
                         {"abc", false, 0},  {"1.000,5", false, 0}, {"1.5x", false, 0},     {"inf", false, 0},
                         {"nan", false, 0},  {"--1", false, 0},     {"+-1", false, 0},      {"1e999", false, 0}};
  for (const auto& c : cases) {
    double value = -77;
    EXPECT_EQ(TextToFloat(c.Text, value), c.Ok) << c.Text;
    // On failure the output keeps its old value, here -77.
    EXPECT_EQ(value, c.Ok ? c.Value : -77) << c.Text;
  }
}

TEST(Texts, ListContains) {
  const std::vector<std::string> list = {"Alpha", "beta"};
  EXPECT_TRUE(ListContains(list, "ALPHA"));
  // The third argument makes the comparison case-sensitive, so "ALPHA" no longer matches "Alpha".
  EXPECT_FALSE(ListContains(list, "ALPHA", true));
  EXPECT_TRUE(ListContains(list, "beta", true));
  EXPECT_FALSE(ListContains(list, "gamma"));
}

TEST(SystemTexts, NamesAndTicks) {
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_FALSE(UserName().empty());
  const uint64_t first = TickCount();
  // Tick counts may repeat but never go back.
  EXPECT_GE(TickCount(), first);
}

}  // namespace
}  // namespace tessel
