/*
 * Tests the text functions of path_funcs, which split and join paths with '/' as the only
 * delimiter. Each case table pairs an input with its expected result, and a failure prints the
 * input. Folder results keep a trailing '/'; names and extensions come only from the part after
 * the last '/'. Comparisons are case-sensitive, while extension matching ignores case. Only
 * FullFolderPath and the Absolute forms look beyond the text, using the current folder for
 * relative input.
 */
#include "foundation/path_funcs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/file_errors.h"

namespace tessel {
namespace {

struct TTextCase {
  std::string Input;
  std::string Expected;
};

TEST(PathTexts, TrailingDelimiters) {
  // Blank input, even spaces only, gives an empty string rather than "/"; otherwise a delimiter is
  // added only when missing.
  const TTextCase include[] = {{"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"/", "/"}, {"", ""}, {"  ", ""}, {"a", "a/"}};
  for (const auto& c : include) EXPECT_EQ(IncludeTrailingDelimiter(c.Input), c.Expected) << c.Input;

  // Only one delimiter is stripped, so "a//" keeps one, and the root "/" is left as it is.
  const TTextCase exclude[] = {{"/", "/"}, {"/a/", "/a"}, {"/a", "/a"}, {"a//", "a/"}, {"", ""}};
  for (const auto& c : exclude) EXPECT_EQ(ExcludeTrailingDelimiter(c.Input), c.Expected) << c.Input;
}

TEST(PathTexts, FolderAndNameParts) {
  struct TCase {
    std::string Path, Folder, Name;
  };
  // ExtractFolder keeps the delimiter, so Folder followed by Name gives back the input in every
  // case.
  const TCase cases[] = {{"/home/u/game.tap", "/home/u/", "game.tap"},
                         {"game.tap", "", "game.tap"},
                         {"/game.tap", "/", "game.tap"},
                         {"/home/u/", "/home/u/", ""},
                         {"C:name", "", "C:name"}};  // ":" is an ordinary character here
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFolder(c.Path), c.Folder) << c.Path;
    EXPECT_EQ(ExtractName(c.Path), c.Name) << c.Path;
  }
}

TEST(PathTexts, ParentFolderKeepsItsDelimiterAndStopsAtTheRoot) {
  // The result is the folder above with its delimiter. The root is its own parent, and a name
  // without a delimiter comes back unchanged.
  const TTextCase cases[] = {{"/a/b/", "/a/"}, {"/a/b", "/a/"},    {"/a", "/"},
                             {"/", "/"},       {"plain", "plain"}, {"rel/x", "rel/"}};
  for (const auto& c : cases) EXPECT_EQ(ParentFolder(c.Input), c.Expected) << c.Input;
}

TEST(PathTexts, LastFolderNameAndDriveRoot) {
  // A trailing delimiter is skipped when picking the last folder name.
  EXPECT_EQ(LastFolderName("/p/Win32/Debug/"), "Debug");
  EXPECT_EQ(LastFolderName("/p/Win32"), "Win32");
  EXPECT_TRUE(IsDriveRoot("/"));
  // Only a single "/" is a root; a doubled slash and a drive-letter form are not.
  for (const char* path : {"", "//", "/a", "C:\\"}) EXPECT_FALSE(IsDriveRoot(path)) << path;
}

TEST(PathTexts, IsBlankIgnoresControlCharacters) {
  // Characters up to the space count as blank, so \x01 does while a dot does not.
  for (const char* text : {"", " ", "\t\r\n", " \x01 "}) EXPECT_TRUE(IsBlank(text)) << text;
  for (const char* text : {"a", " . "}) EXPECT_FALSE(IsBlank(text)) << text;
}

TEST(PathTexts, FileExtensionLooksOnlyAtTheName) {
  // Only the text after the last dot in the name counts. A leading dot still starts an extension,
  // a trailing dot gives none, and dots in folder names are ignored.
  const TTextCase cases[] = {{"archive.tar.gz", "gz"}, {".profile", "profile"}, {"GAME", ""}, {"game.", ""},
                             {"/dir.d/file", ""},      {"/dir.d/f.scr", "scr"}};
  for (const auto& c : cases) EXPECT_EQ(FileExtension(c.Input), c.Expected) << c.Input;
  EXPECT_TRUE(HasExtension("a.b"));
  EXPECT_FALSE(HasExtension("a."));
}

TEST(PathTexts, MatchesExtension) {
  struct TCase {
    std::string Name, Patterns;
    bool Expected;
  };
  // Only the last extension is matched, and case is ignored. ';' separates alternatives, and an
  // empty alternative matches names without an extension. '?' stands for one character and '*' for
  // any run, while '[' is literal. ".SCR", "*.scr" and ".*.scr" all match scr, but "..scr" does
  // not.
  const TCase cases[] = {
      {"game.TAP", "tap", true},     {"game.tap.bak", "TAP", false}, {"GAME", "", true},
      {"game.scr", "", false},       {"game.scr", ".SCR", true},     {"game.scr", "*.scr", true},
      {"game.scr", "tap;scr", true}, {"game.scr", "tap;z80", false}, {"game.scr", "s?r", true},
      {"game.scr", "s*", true},      {"game.scr", "*", true},        {"game", "*", true},
      {"game.scr", "?", false},      {"game.s[r", "s[r", true},      {"game.sar", "s[a]r", false},
      {"game.s[r", "s[?", true},     {"game.sCR", "*.S?r", true},    {"game.tzx", "t*x", true},
      {"game.tzxx", "t*x", true},    {"game.tzxy", "t*x", false},    {"a.bc", "*.*", true},
      {"game", "tap;", true},        {"x.SCR", "..scr", false},      {"x.scr", ".*.scr", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesExtension(c.Name, c.Patterns), c.Expected) << c.Name << " with " << c.Patterns;
}

TEST(PathTexts, MatchesAnyExtensionTriesEachEntry) {
  // Each entry is tried as a pattern, ignoring case; an empty list matches nothing.
  EXPECT_TRUE(MatchesAnyExtension("GAME.TAP", {"SCR", "TAP"}));
  EXPECT_FALSE(MatchesAnyExtension("game.z80", {"SCR", "TAP"}));
  EXPECT_FALSE(MatchesAnyExtension("game", {}));
}

TEST(PathTexts, ChangeExtension) {
  struct TCase {
    std::string Path, Ext, Expected;
  };
  // An empty extension removes the old one with its dot, and a leading dot in the new one is not
  // doubled. Dots in folder names are left alone, and for ".profile" the whole name counts as the
  // extension, giving ".bak".
  const TCase cases[] = {
      {"game.tap", "BAK", "game.BAK"},
      {"game.tap", "$$$", "game.$$$"},
      {"GAME", "BAK", "GAME.BAK"},
      {"GAME", "", "GAME"},
      {"game.tap", "", "game"},
      {"game.tap", ".wav", "game.wav"},
      {"/a.b/game", "BAK", "/a.b/game.BAK"},
      {"/a.b/game.tap", "", "/a.b/game"},
      {"/x/archive.tar.gz", "zip", "/x/archive.tar.zip"},
      {"/x/.profile", "bak", "/x/.bak"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeExtension(c.Path, c.Ext), c.Expected) << c.Path << " + " << c.Ext;
  EXPECT_EQ(RemoveExtension("GAME"), "GAME");
  EXPECT_EQ(RemoveExtension("a.b.c"), "a.b");
  EXPECT_EQ(ChangeNameExtension("a.b/c", "d"), "a.d");  // the name form knows no folders
}

TEST(PathTexts, SamePathComparesAsTheFileSystemDoes) {
  // Case matters, as on the usual Linux file systems, and SameFolder ignores a trailing delimiter.
  EXPECT_TRUE(SamePath("/a/Game.scr", "/a/Game.scr"));
  EXPECT_FALSE(SamePath("/a/Game.scr", "/a/game.scr"));
  EXPECT_TRUE(SameFolder("/a/b", "/a/b/"));
  EXPECT_FALSE(SameFolder("/a/B", "/a/b/"));
}

TEST(PathTexts, CombinePath) {
  struct TCase {
    std::string Folder, Name, Expected;
  };
  const TCase cases[] = {
      {"", "x", "x"}, {"/a", "x", "/a/x"}, {"/a/", "x", "/a/x"}, {"/a", "/abs", "/abs"}, {"/", "x", "/x"}};
  for (const auto& c : cases) EXPECT_EQ(CombinePath(c.Folder, c.Name), c.Expected);
}

TEST(PathTexts, AbsoluteForms) {
  const std::string cwd = std::filesystem::current_path().string();
  // Empty and relative input resolve against the current folder, ".." is collapsed, and a NUL in
  // the name raises EArgumentException.
  EXPECT_EQ(FullFolderPath(""), cwd + "/");
  EXPECT_EQ(FullFolderPath("/a/b/../c"), "/a/c/");
  EXPECT_EQ(FullFolderPath("sub"), cwd + "/sub/");
  EXPECT_THROW(FullFolderPath(std::string("a\0b", 3)), EArgumentException);

  // A relative path resolves against the base, or against the current folder when the base is
  // empty; an absolute path ignores the base.
  EXPECT_EQ(AbsoluteFolder("sub", "/base"), "/base/sub/");
  EXPECT_EQ(AbsoluteFolder("../sub", "/base/x/"), "/base/sub/");
  EXPECT_EQ(AbsoluteFolder("/abs", "/base"), "/abs/");
  EXPECT_EQ(AbsoluteFolder("", "/base"), "/base/");
  EXPECT_EQ(AbsoluteFolder("sub", ""), cwd + "/sub/");

  EXPECT_EQ(AbsoluteFile("x/game.scr", "/base"), "/base/x/game.scr");
  EXPECT_EQ(AbsoluteFile("game.scr", "/base"), "/base/game.scr");
  EXPECT_EQ(AbsoluteFile("/t/game.scr", "/base"), "/t/game.scr");
  // An empty file name stays empty instead of becoming the base folder.
  EXPECT_EQ(AbsoluteFile("", "/base"), "");
}

TEST(PathTexts, Quoting) {
  // Spaces, '&', parentheses, '+' and brackets force quotes, and with false, false as extra
  // arguments the text comes back unquoted.
  for (const char* text : {"a b", "a&b", "f(1)", "c++", "[x]"}) {
    EXPECT_TRUE(NeedsQuotes(text)) << text;
    EXPECT_EQ(QuoteFileName(text), '"' + std::string(text) + '"');
    EXPECT_EQ(QuoteFileName(text, false, false), text);
  }
  EXPECT_FALSE(NeedsQuotes("/plain/name.scr"));
  EXPECT_EQ(QuoteFileName("/plain/name.scr"), "/plain/name.scr");
  // With all three flags true, this non-ASCII name stays unquoted.
  EXPECT_EQ(QuoteFileName("/tmp/Ärger", true, true, true), "/tmp/Ärger");
}

}  // namespace
}  // namespace tessel
