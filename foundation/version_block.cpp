#include "foundation/version_block.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>

#include "foundation/elf_section.h"
#include "foundation/file_errors.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"

namespace tessel {

namespace {

std::string* FieldOf(TFileInfo& info, std::string_view key) {
  std::pair<std::string_view, std::string*> fields[] = {
      {"CompanyName", &info.CompanyName},           {"FileDescription", &info.FileDescription},
      {"FileVersion", &info.FileVersion},           {"InternalName", &info.InternalName},
      {"LegalCopyright", &info.LegalCopyright},     {"LegalTrademarks", &info.LegalTrademarks},
      {"OriginalFileName", &info.OriginalFileName}, {"ProductName", &info.ProductName},
      {"ProductVersion", &info.ProductVersion},     {"Comments", &info.Comments},
      {"PrivateBuild", &info.PrivateBuild},         {"SpecialBuild", &info.SpecialBuild}};
  for (auto& [name, field] : fields)
    if (name == key) return field;
  return nullptr;
}

[[noreturn]] void Fail(const std::string& name, int error, const std::string& reason) {
  throw EOSError(error, "Cannot read the version information of \"" + name + "\": " + reason);
}

}  // namespace

TFileInfo ParseVersionBlock(const std::string& bytes) {
  TFileInfo info;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const size_t end = rest.find('\0');
    const std::string_view entry = rest.substr(0, end);
    const size_t equals = entry.find('=');
    if (equals != std::string_view::npos)
      if (std::string* field = FieldOf(info, entry.substr(0, equals))) *field = entry.substr(equals + 1);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return info;
}

std::string NormalizeProductVersion(const std::string& version) {
  const size_t dot = version.find('.');
  if (dot == std::string::npos || version.find('.', dot + 1) != std::string::npos) return version;
  if (version.size() - dot - 1 != 1) return version;
  return version.substr(0, dot + 1) + '0' + version.substr(dot + 1);
}

TFileInfo GetFileInfo(const std::string& name) {
  if (HasInvalidPathChars(name)) Fail(name, EINVAL, "Invalid characters in path");
  const TFileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) Fail(name, errno, std::strerror(errno));
  std::optional<std::vector<uint8_t>> section;
  try {
    section = ReadElfSection(file.Fd(), VersionSectionName);
  } catch (const std::runtime_error& e) {
    Fail(name, ENOEXEC, e.what());
  }
  if (!section) Fail(name, ENODATA, "the file carries no version information");
  TFileInfo info = ParseVersionBlock(std::string(section->begin(), section->end()));
  info.ProductVersion = NormalizeProductVersion(info.ProductVersion);
  return info;
}

}  // namespace tessel
