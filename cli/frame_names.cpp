#include "cli/frame_names.h"

#include <filesystem>

#include "cli/cli_errors.h"
#include "foundation/path_funcs.h"

namespace tessel {
namespace {

struct TField {
  std::size_t At = std::string::npos, Length = 0;
  int Width = 0;
};

// The one number field of a pattern; a stray % would hide a typing error.
TField FindField(const std::string& pattern) {
  TField field;
  for (std::size_t i = pattern.find('%'); i != std::string::npos; i = pattern.find('%', i + 1)) {
    std::size_t end = i + 1;
    int width = 0;
    if (end + 1 < pattern.size() && pattern[end] == '0' && pattern[end + 1] >= '1' && pattern[end + 1] <= '9') {
      width = pattern[end + 1] - '0';
      end += 2;
    }
    if (end >= pattern.size() || pattern[end] != 'd' || field.At != std::string::npos)
      throw EUsageError("the name pattern '" + pattern + "' must hold exactly one %d or %0Nd (N 1-9) and no other %");
    field = {i, end + 1 - i, width};
  }
  return field;
}

}  // namespace

std::string TFrameNames::Frame(uint64_t number) const {
  const TField field = FindField(Path);
  std::string digits = std::to_string(number);
  if (digits.size() < std::size_t(field.Width)) digits.insert(0, std::size_t(field.Width) - digits.size(), '0');
  return Path.substr(0, field.At) + digits + Path.substr(field.At + field.Length);
}

TFrameNames ParseFrameNames(const std::string& output) {
  std::error_code error;
  if (std::filesystem::is_directory(output, error)) {
    std::string folder = output;
    if (folder.back() != '/') folder += '/';
    return {false, folder + "frame-%05d.png"};
  }
  if (MatchesExtension(ExtractName(output), "gif")) return {true, output};
  if (FindField(output).At != std::string::npos) return {false, output};
  throw EUsageError("-o must name a .gif file, an existing folder, or PNG files with a %d field (load-%04d.png)");
}

}  // namespace tessel
