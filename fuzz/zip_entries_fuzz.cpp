// ZIP archives on any input, read in memory: every entry is
// listed, every screen found holds 6912 bytes (a packed one once inflated)
// and is numbered in order, and what could not be read is said, never skipped
// in silence.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/archive_screens.h"
#include "formats/screen_file.h"
#include "formats/zip_archive.h"
#include "tape/tap_reader.h"

namespace {

using namespace tessel;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::optional<TScreenFile> file;
  try {
    file.emplace(ReadScreenFile("fuzz.zip", bytes));
  } catch (const EInOutError&) {
    return 0;
  }
  if (file->Kind != TFileKind::Archive) return 0;
  const TZipArchive archive(bytes);
  Check(file->Members.size() == archive.Entries().size());
  std::size_t problems = 0, screens = 0;
  for (const TArchiveMember& member : file->Members) {
    problems += member.Problem.empty() ? 0 : 1;
    screens += member.Screens;
  }
  Check(problems <= file->Notes.size() && screens == file->Screens.size());
  for (std::size_t i = 0; i < file->Screens.size(); ++i) {
    Check(file->Screens[i].Number == int32_t(i + 1));
    // A member still packed is inflated here; one that fails says so, and
    // only a packed one can fail this late.
    try {
      Check(ScreenDataOf(*file, file->Screens[i]).size() >= 6912);
    } catch (const EInOutError&) {
      Check(file->Screens[i].Member >= 0);
    }
    Check(!ScreenLabel(*file, file->Screens[i]).empty() && file->Screens[i].Block == nullptr);
  }
  return 0;
}
