#pragma once
// Path texts: "/" is the delimiter and the root folder "/" plays the part a
// drive root plays elsewhere. Nothing here touches the file system except the
// functions that make a path absolute (they read the current folder).
//
// Paths are UTF-8 std::string. Parameters are const std::string& so that a
// std::filesystem::path passes as well.

#include <string>
#include <string_view>
#include <vector>

namespace tessel {

inline constexpr char PathDelim = '/';

// A NUL character: the system would read the name only up to it, which names
// another file. Every helper that touches the file system refuses such names.
bool HasInvalidPathChars(const std::string& path);

// Empty after removing leading and trailing blanks and control characters.
bool IsBlank(const std::string& text);

// The root folder "/".
bool IsDriveRoot(const std::string& path);

// Path with a trailing "/"; a blank Path gives the empty text.
std::string IncludeTrailingDelimiter(const std::string& path);

// Path without one trailing "/"; "/" itself stays "/".
std::string ExcludeTrailingDelimiter(const std::string& path);

// Up to and including the last "/"; empty when there is none.
std::string ExtractFolder(const std::string& path);

// The part after the last "/".
std::string ExtractName(const std::string& path);

// "/a/b/" and "/a/b" give "/a/"; "/a" gives "/"; "/" gives "/"; a text without
// a delimiter comes back unchanged (callers walking upwards stop there).
std::string ParentFolder(const std::string& path);

// The last component of a folder path: "/a/b/" gives "b".
std::string LastFolderName(const std::string& path);

// The text after the last "." of the name (the part after the last "/"),
// without the dot: "archive.tar.gz" gives "gz", ".profile" gives "profile".
std::string FileExtension(const std::string& name);
bool HasExtension(const std::string& name);
// FileExtension without copying a byte: asked of every member of an archive
// of thousands.
std::string_view FileExtensionView(std::string_view name);
bool SameTextIgnoringCase(std::string_view a, std::string_view b);  // ASCII letters only
// FileExtension(name) == ext in any letter case.
bool HasExtensionIgnoringCase(std::string_view name, std::string_view ext);

// Patterns is a ";"-separated list of extensions; "scr", ".scr" and "*.scr" are
// the same pattern. "*" and "?" are wildcards, "[" is literal, letters match
// without regard to case. Empty Patterns match exactly the names without a ".".
// Name is a file name: pass ExtractName of a path.
bool MatchesExtension(const std::string& name, const std::string& patterns);
bool MatchesAnyExtension(const std::string& name, const std::vector<std::string>& patternsList);

// Replaces the name's last extension, appends one when it has none, or removes
// it when Ext is empty. One leading "." of Ext is dropped.
std::string ChangeNameExtension(const std::string& name, const std::string& ext);
std::string RemoveExtension(const std::string& name);

// ChangeNameExtension on the file name of Path only; a dot in a folder name is
// never touched: "/a.b/game" with "BAK" gives "/a.b/game.BAK".
std::string ChangeExtension(const std::string& path, const std::string& ext);

// Compared as the file system compares names: letter case counts.
bool SamePath(const std::string& a, const std::string& b);
bool SameFolder(const std::string& a, const std::string& b);

// Name when Folder is empty or Name is absolute; else Folder + "/" (when
// missing) + Name.
std::string CombinePath(const std::string& folder, const std::string& name);

// The absolute, normalised form of Folder with a trailing "/"; a blank Folder
// means the current folder. A NUL character raises EArgumentException
// "Invalid characters in path".
std::string FullFolderPath(const std::string& folder);

// Folder made absolute against Base (the current folder when Base is blank),
// with a trailing "/". An absolute Folder only gets its delimiter; a blank
// Folder gives Base.
std::string AbsoluteFolder(const std::string& folder, const std::string& base = {});

// AbsoluteFolder(ExtractFolder(File), Base) + ExtractName(File); empty for a blank File.
std::string AbsoluteFile(const std::string& file, const std::string& base = {});

// Contains a blank, "&", "(", ")", "+", "[" or "]".
bool NeedsQuotes(const std::string& text);

// Name, in double quotes when Quote is set and the name NeedsQuotes. There is no
// OEM code page and no short 8.3 form here: ToOEM and ShortIfNonASCII change nothing.
std::string QuoteFileName(const std::string& name, bool toOEM = false, bool quote = true, bool shortIfNonASCII = false);

}  // namespace tessel
