// The version block reader: a section found by name in an ELF file of any
// bytes, then its "Field=Value" texts. Beside not crashing: a damaged file is
// a std::runtime_error, never anything else; a section found is bytes of the
// file; the texts read, written out again, read back the same; and normalising
// a product version twice changes nothing more.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/elf_section.h"
#include "foundation/file_errors.h"
#include "foundation/version_block.h"
#include "fuzz/fuzz_check.h"

using namespace tessel;

namespace {

std::string Written(const TFileInfo& info) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"CompanyName", &info.CompanyName},           {"FileDescription", &info.FileDescription},
      {"FileVersion", &info.FileVersion},           {"InternalName", &info.InternalName},
      {"LegalCopyright", &info.LegalCopyright},     {"LegalTrademarks", &info.LegalTrademarks},
      {"OriginalFileName", &info.OriginalFileName}, {"ProductName", &info.ProductName},
      {"ProductVersion", &info.ProductVersion},     {"Comments", &info.Comments},
      {"PrivateBuild", &info.PrivateBuild},         {"SpecialBuild", &info.SpecialBuild}};
  std::string text;
  for (const auto& [name, value] : fields) text += std::string(name) + "=" + *value + '\0';
  return text;
}

void CheckTexts(const std::string& bytes) {
  const TFileInfo info = ParseVersionBlock(bytes);
  FUZZ_CHECK(ParseVersionBlock(Written(info)) == info);
  const std::string once = NormalizeProductVersion(info.ProductVersion);
  FUZZ_CHECK(NormalizeProductVersion(once) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckTexts(std::string(reinterpret_cast<const char*>(data), size));
  const int fd = ::memfd_create("program", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, data, size) == ssize_t(size));
  try {
    const std::optional<std::vector<uint8_t>> section = ReadElfSection(fd, VersionSectionName);
    if (section && !section->empty())
      FUZZ_CHECK(std::search(data, data + size, section->begin(), section->end()) != data + size);
    if (section) CheckTexts(std::string(section->begin(), section->end()));
  } catch (const std::runtime_error&) {
  }
  // The whole road, by name, as GetFileInfo takes it; its failures are EOSError.
  try {
    GetFileInfo("/proc/self/fd/" + std::to_string(fd));
  } catch (const EOSError&) {
  }
  ::close(fd);
  return 0;
}
