#include "foundation/path_funcs.h"

#include <filesystem>
#include <string_view>

#include "foundation/file_errors.h"

namespace tessel {

namespace {

bool IsBlankChar(unsigned char c) { return c <= ' ' || c == 0x7F; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// "*" any run, "?" any one character, everything else (also "[") literal.
// Backtracks only to the last "*", which keeps it linear in practice.
bool WildcardMatch(std::string_view text, std::string_view mask) {
  size_t t = 0, m = 0, starM = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starT = t;
    } else if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(text[t]))) {
      ++m;
      ++t;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool MatchesOnePattern(const std::string& ext, std::string_view pattern) {
  if (pattern.starts_with('.')) pattern.remove_prefix(1);
  if (pattern.starts_with("*.")) pattern.remove_prefix(2);
  if (pattern.find_first_of("*?") != std::string_view::npos) return WildcardMatch(ext, pattern);
  return SameTextIgnoringCase(ext, pattern);
}

void CheckPathCharacters(const std::string& path) {
  if (HasInvalidPathChars(path)) throw EArgumentException("Invalid characters in path");
}

std::string CurrentFolder() { return std::filesystem::current_path().string(); }

std::string NormalFolder(const std::filesystem::path& p) {
  return IncludeTrailingDelimiter(p.lexically_normal().string());
}

}  // namespace

bool HasInvalidPathChars(const std::string& path) { return path.find('\0') != std::string::npos; }

bool IsBlank(const std::string& text) {
  for (unsigned char c : text)
    if (!IsBlankChar(c)) return false;
  return true;
}

bool IsDriveRoot(const std::string& path) { return path == "/"; }

std::string IncludeTrailingDelimiter(const std::string& path) {
  if (IsBlank(path)) return {};
  return path.ends_with(PathDelim) ? path : path + PathDelim;
}

std::string ExcludeTrailingDelimiter(const std::string& path) {
  if (IsDriveRoot(path) || !path.ends_with(PathDelim)) return path;
  return path.substr(0, path.size() - 1);
}

std::string ExtractFolder(const std::string& path) {
  const size_t p = path.rfind(PathDelim);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractName(const std::string& path) {
  const size_t p = path.rfind(PathDelim);
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ParentFolder(const std::string& path) {
  if (IsDriveRoot(path)) return path;
  const std::string trimmed = ExcludeTrailingDelimiter(path);
  const size_t p = trimmed.rfind(PathDelim);
  return p == std::string::npos ? path : trimmed.substr(0, p + 1);
}

std::string LastFolderName(const std::string& path) { return ExtractName(ExcludeTrailingDelimiter(path)); }

std::string_view FileExtensionView(std::string_view name) {
  if (const size_t slash = name.rfind(PathDelim); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string FileExtension(const std::string& name) { return std::string(FileExtensionView(name)); }

bool HasExtension(const std::string& name) { return !FileExtensionView(name).empty(); }

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool HasExtensionIgnoringCase(std::string_view name, std::string_view ext) {
  return SameTextIgnoringCase(FileExtensionView(name), ext);
}

bool MatchesExtension(const std::string& name, const std::string& patterns) {
  if (patterns.empty()) return name.find('.') == std::string::npos;
  const std::string ext = FileExtension(name);
  std::string_view rest = patterns;
  while (true) {
    const size_t semi = rest.find(';');
    if (MatchesOnePattern(ext, rest.substr(0, semi))) return true;
    if (semi == std::string_view::npos) return false;
    rest.remove_prefix(semi + 1);
  }
}

bool MatchesAnyExtension(const std::string& name, const std::vector<std::string>& patternsList) {
  for (const std::string& patterns : patternsList)
    if (MatchesExtension(name, patterns)) return true;
  return false;
}

std::string ChangeNameExtension(const std::string& name, const std::string& ext) {
  const std::string_view newExt = std::string_view(ext).starts_with('.') ? std::string_view(ext).substr(1) : ext;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return newExt.empty() ? name : name + '.' + std::string(newExt);
  if (newExt.empty()) return name.substr(0, dot);
  return name.substr(0, dot + 1) + std::string(newExt);
}

std::string RemoveExtension(const std::string& name) { return ChangeNameExtension(name, {}); }

std::string ChangeExtension(const std::string& path, const std::string& ext) {
  return ExtractFolder(path) + ChangeNameExtension(ExtractName(path), ext);
}

bool SamePath(const std::string& a, const std::string& b) { return a == b; }

bool SameFolder(const std::string& a, const std::string& b) {
  return SamePath(IncludeTrailingDelimiter(a), IncludeTrailingDelimiter(b));
}

std::string CombinePath(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.starts_with(PathDelim)) return name;
  return folder.ends_with(PathDelim) ? folder + name : folder + PathDelim + name;
}

std::string FullFolderPath(const std::string& folder) {
  CheckPathCharacters(folder);
  if (IsBlank(folder)) return NormalFolder(CurrentFolder());
  return NormalFolder(std::filesystem::absolute(folder));
}

std::string AbsoluteFolder(const std::string& folder, const std::string& base) {
  const std::string effectiveBase = IsBlank(base) ? CurrentFolder() : base;
  if (IsBlank(folder)) return IncludeTrailingDelimiter(effectiveBase);
  if (folder.starts_with(PathDelim)) return IncludeTrailingDelimiter(folder);
  return NormalFolder(std::filesystem::absolute(CombinePath(effectiveBase, folder)));
}

std::string AbsoluteFile(const std::string& file, const std::string& base) {
  if (IsBlank(file)) return {};
  return AbsoluteFolder(ExtractFolder(file), base) + ExtractName(file);
}

bool NeedsQuotes(const std::string& text) { return text.find_first_of(" &()+[]") != std::string::npos; }

std::string QuoteFileName(const std::string& name, bool /*toOEM*/, bool quote, bool /*shortIfNonASCII*/) {
  if (quote && NeedsQuotes(name)) return '"' + name + '"';
  return name;
}

}  // namespace tessel
