/*
 * Checks how TCommandLineParser splits a raw command line into positional parameters, on/off
 * switches and named values, and how it rebuilds them. Table rows parse a line and compare what
 * the parser lists, read through PositionalOf, BooleansOf and ValuesOf. The same rows are then
 * joined back with JoinCommandLine and parsed again to show that nothing is lost. Further tests
 * cover TLookup, whose key matching depends on the default QLocale, and the CommandLineTail
 * helper. A last test runs this test program as a child that prints its parsed arguments through
 * the child dump fixture.
 */
#include "foundation/program_folder.h"
#include "foundation/qt/command_line.h"
#include "foundation_qt/child_dump_fixture.h"
#include "foundation_qt/qt_print_fixture.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <map>

namespace tessel {
namespace {

using testing::ElementsAreArray;
using testing::UnorderedElementsAreArray;

// Marker the parser stores as the value of a switch written with nothing after its name, such as
// "/elevated".
const QString M = TCommandLineParser::NoValue();

// One parsed line. A switch ending in "+" or "-", or standing alone, fills Booleans, while a name
// followed by "=" or ":" has a value but no boolean, so it appears only in Values.
struct TParseCase {
  const char* Line;
  QStringList Params;
  std::map<QString, bool> Booleans;
  std::map<QString, QString> Values;
};

// Readable, stable test names instead of the case's raw bytes.
void PrintTo(const TParseCase& c, std::ostream* os) { *os << '[' << c.Line << ']'; }

// Reads each listed switch with a default of false. The result is a map, so it compares equal
// whatever order Switches() returns the names in.
std::map<QString, bool> BooleansOf(TCommandLineParser& parser) {
  std::map<QString, bool> result;
  for (const QString& name : QStringList(parser.Switches())) result[name] = parser.Switch(name, false);
  return result;
}

// The "<missing>" default makes a listed name without a readable value fail the comparison visibly
// instead of matching as empty.
std::map<QString, QString> ValuesOf(TCommandLineParser& parser) {
  std::map<QString, QString> result;
  for (const QString& name : QStringList(parser.Params()))
    result[name] = parser.ParamStr(name, QStringLiteral("<missing>"));
  return result;
}

// Numbering starts at 1; parameter 0 is the program file, not part of the line.
QStringList PositionalOf(const TCommandLineParser& parser) {
  QStringList result;
  for (int i = 1; i <= parser.ParamCount(); ++i) result.append(parser.ParamStr(i));
  return result;
}

class ParseTable : public testing::TestWithParam<TParseCase> {};

TEST_P(ParseTable, SplitsIntoParametersSwitchesAndValues) {
  const TParseCase& c = GetParam();
  SCOPED_TRACE(c.Line);
  TCommandLineParser parser(QString::fromUtf8(c.Line));
  EXPECT_EQ(PositionalOf(parser), c.Params);
  EXPECT_EQ(BooleansOf(parser), c.Booleans);
  EXPECT_EQ(ValuesOf(parser), c.Values);
}

// Rows pin the splitting rules. An unquoted blank ends a value, so "/X=a b" leaves "b" positional.
// Names are upper-cased and ":" works like "=". A slash starts a new switch, so "/A/B" gives
// switch A with nothing in Values and "B" positional. Unquoted slashes inside words vanish ("a/b"
// is "ab") while quoted ones stay. An unclosed quote runs to the end and keeps a trailing blank.
// "-", "+", "=" and ":" only count after a slash. A later "/a-" replaces "/A", and a tab inside a
// word does not split it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseTable,
    testing::Values(TParseCase{"", {}, {}, {}}, TParseCase{"   \t ", {}, {}, {}},
                    TParseCase{"/AUTOUPDATE=C:\\Temp\\x.zip", {}, {}, {{"AUTOUPDATE", "C:\\Temp\\x.zip"}}},
                    TParseCase{"/elevated", {}, {{"ELEVATED", true}}, {{"ELEVATED", M}}},
                    TParseCase{"/A+ /B-", {}, {{"A", true}, {"B", false}}, {{"A", "+"}, {"B", "-"}}},
                    TParseCase{"/X=\"a b\"", {}, {}, {{"X", "a b"}}}, TParseCase{"/X=a b", {"b"}, {}, {{"X", "a"}}},
                    TParseCase{"/x:val", {}, {}, {{"X", "val"}}},
                    TParseCase{"\"C:\\My Files\\a.scr\"", {"C:\\My Files\\a.scr"}, {}, {}},
                    TParseCase{"/A/B", {"B"}, {{"A", true}}, {}}, TParseCase{"a \"b c", {"a", "b c "}, {}, {}},
                    TParseCase{"\"", {}, {}, {}}, TParseCase{"/X=\"a b", {}, {}, {{"X", "a b "}}},
                    TParseCase{"\"\" x", {"", "x"}, {}, {}}, TParseCase{"/X= b", {"b"}, {}, {}},
                    TParseCase{"a/b /X=a/b /Y=\"a/b\"", {"ab"}, {}, {{"X", "ab"}, {"Y", "a/b"}}},
                    TParseCase{"ab\"c d\"e", {"abc de"}, {}, {}},
                    TParseCase{"-x +y =z :w", {"-x", "+y", "=z", ":w"}, {}, {}},
                    TParseCase{"/A /a-", {}, {{"A", false}}, {{"A", "-"}}}, TParseCase{"x /", {"x"}, {}, {}},
                    TParseCase{"a\tb", {"a\tb"}, {}, {}}, TParseCase{"/Name=\"\"", {}, {}, {}},
                    TParseCase{"  one   two  ", {"one", "two"}, {}, {}}));

// Every line of the table again: the arguments, joined back into one text,
// parse to the same items. Only the no-value marker may appear where "/A/B"
// stored none, since an argument "/A" is always followed by a blank.
TEST_P(ParseTable, ArgumentsJoinBackIntoTheSameItems) {
  const TParseCase& c = GetParam();
  TCommandLineParser parser(QString::fromUtf8(c.Line));
  // Arguments() holds each item as one argument; joining them gives the single text for the second
  // parse.
  const QString joined = JoinCommandLine(parser.Arguments());
  SCOPED_TRACE(joined.toStdString());
  TCommandLineParser again(joined);
  EXPECT_EQ(PositionalOf(again), c.Params);
  EXPECT_EQ(BooleansOf(again), c.Booleans);
  std::map<QString, QString> values = ValuesOf(again);
  // Only entries that hold M under a name the row has no value for are dropped, so any other
  // difference still fails.
  std::erase_if(values, [&c](const auto& item) { return item.second == M && !c.Values.count(item.first); });
  EXPECT_EQ(values, c.Values);
}

// A line and the argument list Arguments() is expected to rebuild from it.
struct TArgumentsCase {
  const char* Line;
  QStringList Arguments;
};

void PrintTo(const TArgumentsCase& c, std::ostream* os) { *os << '[' << c.Line << ']'; }

class ArgumentsTable : public testing::TestWithParam<TArgumentsCase> {};

TEST_P(ArgumentsTable, KeepTheOrderTheItemsWereWrittenIn) {
  TCommandLineParser parser(QString::fromUtf8(GetParam().Line));
  EXPECT_EQ(parser.Arguments(), GetParam().Arguments);
}

// Switch names come back upper-cased with their values as written, and quotes are removed from
// values. An empty quoted pair stays an empty argument, and shell characters such as "$(", ";",
// "&" and single quotes group nothing. "/X=" followed by a blank leaves no argument. Both "/A" and
// the later "/a-" stay listed, although the tables keep only the last.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArgumentsTable,
    testing::Values(TArgumentsCase{"", {}},
                    TArgumentsCase{"b /z a /Y+ /x=\"1 2\" /w:v /u- \"\"",
                                   {"b", "/Z", "a", "/Y+", "/X=1 2", "/W:v", "/U-", ""}},
                    TArgumentsCase{"/A/B c", {"/A", "B", "c"}}, TArgumentsCase{"/X= b /= /+ x", {"b", "", "x"}},
                    TArgumentsCase{"\"$(touch x)\" ; a&b `c` 'd e'", {"$(touch x)", ";", "a&b", "`c`", "'d", "e'"}},
                    TArgumentsCase{"/A /a-", {"/A", "/A-"}}));

// Before SingleCharParm, "/Dfoo" is a switch named DFOO. Afterwards the same line gives D with the
// value "foo", and Arguments() follows the latest parse.
TEST(CommandLineParser, ArgumentsAreRebuiltByEachParse) {
  TCommandLineParser parser(QStringLiteral("/Dfoo x"));
  EXPECT_EQ(parser.Arguments(), (QStringList{"/DFOO", "x"}));
  parser.SingleCharParm(QLatin1Char('d'));
  EXPECT_EQ(parser.Arguments(), (QStringList{"/Dfoo", "x"}));
}

TEST(CommandLineParser, ValueSwitchHasNoBooleanAndLookupIgnoresCase) {
  TCommandLineParser parser(QStringLiteral("/AutoUpdate=/tmp/x.zip /elevated"));
  // The unquoted value loses its slashes, so "/tmp/x.zip" reads as "tmpx.zip"; the name matches in
  // any case.
  EXPECT_EQ(parser.ParamStr(QStringLiteral("autoupdate"), QString()), QStringLiteral("tmpx.zip"));
  // A switch that carries a value has no on/off state, so the given default false comes back.
  EXPECT_FALSE(parser.Switch(QStringLiteral("AUTOUPDATE"), false));
  EXPECT_TRUE(parser.Switch(QStringLiteral("Elevated"), false));
  // A bare switch stores M, which is returned in place of the default.
  EXPECT_EQ(parser.ParamStr(QStringLiteral("Elevated"), QStringLiteral("x")), M);
  // A third argument replaces M when the switch was written without a value.
  EXPECT_EQ(parser.ParamStr(QStringLiteral("Elevated"), QStringLiteral("x"), QStringLiteral("y")), QStringLiteral("y"));
  // For an unknown name the default wins and the third argument is unused.
  EXPECT_EQ(parser.ParamStr(QStringLiteral("missing"), QStringLiteral("x"), QStringLiteral("y")), QStringLiteral("x"));
}

// An empty line leaves every table empty, so each read returns whatever default it is given.
TEST(CommandLineParser, DefaultsWhenNothingWasSeen) {
  TCommandLineParser parser{QString()};
  EXPECT_EQ(parser.ParamCount(), 0);
  EXPECT_TRUE(parser.Switch(QStringLiteral("A"), true));
  EXPECT_FALSE(parser.Switch(QStringLiteral("A"), false));
  EXPECT_EQ(parser.ParamStr(QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_TRUE(parser.Switches().isEmpty());
  EXPECT_TRUE(parser.Params().isEmpty());
  // Indexes past the last parameter or below zero give the default.
  EXPECT_EQ(parser.ParamStr(1, QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(parser.ParamStr(-1, QStringLiteral("d")), QStringLiteral("d"));
}

TEST(CommandLineParser, ParameterZeroIsTheProgramAndTailIsTrimmed) {
  TCommandLineParser parser(QStringLiteral("  \"C:\\My Files\\a.scr\"  "));
  // Parameter 0 comes from ProgramFile(), not from the line.
  EXPECT_EQ(parser.ParamStr(0), QString::fromStdString(ProgramFile()));
  EXPECT_FALSE(parser.ParamStr(0).isEmpty());
  // Tail() is the line trimmed at both ends with its quotes kept, while the parameter itself loses
  // them.
  EXPECT_EQ(parser.Tail(), QStringLiteral("\"C:\\My Files\\a.scr\""));
  EXPECT_EQ(parser.ParamCount(), 1);
  EXPECT_EQ(parser.GetIndexParm(1), QStringLiteral("C:\\My Files\\a.scr"));
}

// A second Parse adds its switches to those kept from the first, but replaces the positional
// parameters and the tail.
TEST(CommandLineParser, ParsingAgainKeepsSwitchesAndRebuildsParameters) {
  TCommandLineParser parser(QStringLiteral("/A one"));
  parser.Parse(QStringLiteral("/B two three"));
  EXPECT_THAT(QStringList(parser.Switches()), UnorderedElementsAreArray({QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(PositionalOf(parser), (QStringList{"two", "three"}));
  EXPECT_EQ(parser.Tail(), QStringLiteral("/B two three"));
}

TEST(CommandLineParser, SingleCharacterSwitchTakesItsValueDirectly) {
  TCommandLineParser parser(QStringLiteral("/Dfoo /Debug x"));
  EXPECT_TRUE(parser.Switch(QStringLiteral("DFOO")));
  // From here a one-letter switch D takes the rest of its item as its value, so "/Debug" means D
  // with "ebug".
  parser.SingleCharParm(QLatin1Char('d'));
  // The second /D... stores later and replaces the first value.
  EXPECT_EQ(parser.GetNameParm(QStringLiteral("D")), QStringLiteral("ebug"));
  EXPECT_TRUE(parser.Switch(QStringLiteral("DFOO"))) << "tables are not cleared by a new parse";
  EXPECT_EQ(PositionalOf(parser), QStringList{"x"});
  // The letter is matched in any case, so 'D' gives the same reading as 'd'.
  parser.SingleCharParm(QLatin1Char('D'));
  EXPECT_EQ(parser.GetNameParm(QStringLiteral("D")), QStringLiteral("ebug"));
}

TEST(Lookup, ComparesKeysByTheLocaleUpperCase) {
  // The current default is saved so it can be put back at the end for the tests that follow.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  TLookup<int> turkish;
  turkish.Store(QStringLiteral("title"), 1);
  // Turkish upper-cases the dotted i to "İ": "title" is not "TITLE" there.
  EXPECT_EQ(turkish.Find(QStringLiteral("TİTLE")), std::optional<int>(1));
  // Plain "I" is not the Turkish upper case of "i", so this spelling does not match the stored
  // key.
  EXPECT_FALSE(turkish.Contains(QStringLiteral("TITLE")));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TLookup<int> english;
  english.Store(QStringLiteral("title"), 1);
  // Both spellings upper-case to the same key. The second Store replaces the value, but the first
  // spelling stays as the listed key.
  english.Store(QStringLiteral("TITLE"), 2);
  EXPECT_EQ(english.Count(), 1u);
  EXPECT_EQ(english.Find(QStringLiteral("Title")), std::optional<int>(2));
  EXPECT_EQ(english.Keys(), QStringList{"title"});
  // Upper-casing turns "ß" into "SS", so "straße" and "STRASSE" meet on the same key.
  english.Store(QStringLiteral("straße"), 3);
  EXPECT_EQ(english.Find(QStringLiteral("STRASSE")), std::optional<int>(3));
  QLocale::setDefault(saved);
}

TEST(Lookup, TakesItsOwnConversionHashAndEquality) {
  // A conversion that returns the text unchanged makes keys match only exactly.
  TLookup<int> exact(0, TStringComparer([](const QString& text) { return text; }));
  exact.Store(QStringLiteral("a"), 1);
  EXPECT_FALSE(exact.Contains(QStringLiteral("A")));
  int hashCalls = 0;
  // A hash of the key length puts "ab" and "AB" together, and the comparer still matches them
  // without regard to case. The counter shows the given hash is used.
  TLookup<int> custom(4, TCaseInsensitiveComparer([&hashCalls](const QString& key) {
                        ++hashCalls;
                        return size_t(key.size());
                      }));
  custom.Store(QStringLiteral("ab"), 1);
  EXPECT_EQ(custom.Find(QStringLiteral("AB")), std::optional<int>(1));
  EXPECT_GT(hashCalls, 0);
}

// Arguments to join, and the items the parser should find in the joined text.
struct TJoinCase {
  QStringList Arguments;
  QStringList Params;
  std::map<QString, bool> Booleans;
  std::map<QString, QString> Values;
};

// Names a row by its arguments separated by " | ", so blanks inside an argument stay visible.
void PrintTo(const TJoinCase& c, std::ostream* os) { *os << c.Arguments.join(QStringLiteral(" | ")).toStdString(); }

class JoinTable : public testing::TestWithParam<TJoinCase> {};

TEST_P(JoinTable, ParserSplitsTheJoinedTextBackIntoTheArguments) {
  const TJoinCase& c = GetParam();
  TCommandLineParser parser(JoinCommandLine(c.Arguments));
  EXPECT_EQ(PositionalOf(parser), c.Params) << JoinCommandLine(c.Arguments).toStdString();
  EXPECT_EQ(BooleansOf(parser), c.Booleans);
  EXPECT_EQ(ValuesOf(parser), c.Values);
}

// Paths starting with "/", and a bare "/", come back as positional parameters rather than
// switches. "/ELEVATED", "/A+", "/b-" and the "=" and ":" forms come back as switches with their
// values, slashes and blanks kept. Blanks and tabs at either end survive, while inner double
// quotes are lost, so "say \"hi\"" returns as "say hi".
INSTANTIATE_TEST_SUITE_P(
    Arguments, JoinTable,
    testing::Values(TJoinCase{{"plain", "two words", ""}, {"plain", "two words", ""}, {}, {}},
                    TJoinCase{{"/home/u/My Games/a.tap", "a/b"}, {"/home/u/My Games/a.tap", "a/b"}, {}, {}},
                    TJoinCase{{"/tmp", "/"}, {"/tmp", "/"}, {}, {}},
                    TJoinCase{{"/ELEVATED", "/A+", "/b-"},
                              {},
                              {{"ELEVATED", true}, {"A", true}, {"B", false}},
                              {{"ELEVATED", M}, {"A", "+"}, {"B", "-"}}},
                    TJoinCase{
                        {"/AUTOUPDATE=/tmp/x y.zip", "/K:v"}, {}, {}, {{"AUTOUPDATE", "/tmp/x y.zip"}, {"K", "v"}}},
                    TJoinCase{{"-v", "+1", "=x", "tab\there", " lead", "trail "},
                              {"-v", "+1", "=x", "tab\there", " lead", "trail "},
                              {},
                              {}},
                    TJoinCase{{"ünïcödé 名前"}, {"ünïcödé 名前"}, {}, {}},
                    TJoinCase{{"say \"hi\""}, {"say hi"}, {}, {}}));

// CommandLineTail drops the program path. A quoted path ends at its closing quote and the blank
// after it is kept. An unquoted path ends at the first blank, which is dropped. An unclosed quote
// takes the whole line.
TEST(CommandLineTail, DropsTheProgramPath) {
  const std::pair<QString, QString> cases[] = {
      {"\"C:\\Program Files\\t.exe\" /a b", " /a b"},
      {"\"/usr/bin/tessel\"", ""},
      {"\"unclosed /a", ""},
      {"tessel a b", "a b"},
      {"tessel", ""},
      {"", ""},
  };
  for (const auto& [line, tail] : cases) EXPECT_EQ(CommandLineTail(line), tail) << line.toStdString();
}

// The program parses its own arguments; run this test program as a child
// that prints what it found, once before and once after the QApplication
// exists (the two ways the arguments are taken).
class ProgramCommandLineChild : public testing::TestWithParam<const char*> {};

TEST_P(ProgramCommandLineChild, SeesItsOwnArgumentsAsGiven) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child reads this variable to know whether to dump its command line, and at which moment.
  env.insert(QLatin1String(test::ChildDumpVariable), QLatin1String(GetParam()));
  child.setProcessEnvironment(env);
  // Runs this same executable with arguments that a raw line would split or mistake for switches:
  // a blank inside one, an empty one, paths starting with "/", and non-ASCII text.
  child.start(QCoreApplication::applicationFilePath(),
              {"a b", "", "/ELEVATED", "/AUTOUPDATE=/tmp/x y.zip", "/tmp", "-v", "ünï"});
  // Waits up to 30 seconds for the child to end.
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // A set comparison, because switches and values are listed in whatever order the parser's tables
  // give. Each argument arrives as given: "/tmp" stays a parameter, "/ELEVATED" is a switch, and
  // the update value keeps its slashes and blank.
  EXPECT_THAT(lines, UnorderedElementsAreArray({
                         QStringLiteral("P\ta b"),
                         QStringLiteral("P\t"),
                         QStringLiteral("P\t/tmp"),
                         QStringLiteral("P\t-v"),
                         QStringLiteral("P\tünï"),
                         QStringLiteral("S\tELEVATED\t1"),
                         QStringLiteral("V\tELEVATED\t") + M,
                         QStringLiteral("V\tAUTOUPDATE\t/tmp/x y.zip"),
                     }));
  // Positional lines are written first and must keep the order the arguments were given in.
  EXPECT_EQ(lines.mid(0, 5), (QStringList{"P\ta b", "P\t", "P\t/tmp", "P\t-v", "P\tünï"}));
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgramCommandLineChild, testing::Values("before", "after"));

}  // namespace
}  // namespace tessel
