#include "formats/archive_screens.h"

#include "formats/file_kind.h"
#include "formats/screen_file.h"
#include "screen/screen_data.h"

namespace tessel {

namespace {

// Enough of a member's start for every signature DetectFileKind knows.
constexpr std::size_t HeadBytes = 8;

// The kind of a member by its directory entry: its name, its size, and where
// the name says nothing and the size is no screen's, its first bytes.
TFileKind MemberKind(const TArchiveReader& archive, std::size_t index, const std::string& name,
                     const TArchiveEntry& entry) {
  // What DetectFileKind says without the first bytes, asked once of every member.
  const TFileKind named = KindByExtension(name);
  if (named != TFileKind::None) return named;
  if (entry.Size == ScreenBytes) return TFileKind::ScreenFile;
  // A member that is no file of ours by its name is skipped as before when
  // its start cannot be read (encrypted or damaged): nothing says it was ours.
  if (entry.Encrypted) return TFileKind::None;
  try {
    return DetectFileKind(name, archive.ReadHead(index, HeadBytes), entry.Size);
  } catch (const EInOutError&) {
    return TFileKind::None;
  }
}

// A raw screen of exactly one screen's size: DetectFileKind lets no signature
// overrule it, so its directory entry alone says it holds one screen.
bool OneScreenByDirectory(const TArchiveMember& member) {
  return member.Kind == TFileKind::ScreenFile && member.Size == ScreenBytes;
}

void AddPackedScreen(TScreenFile& file, std::size_t index, const TArchiveMember& member) {
  TFoundScreen screen;
  screen.Number = int32_t(file.Screens.size() + 1);
  screen.Name = DisplayNameFromFile(member.Name);
  // No Label: ScreenLabel names it from the member when asked.
  screen.Member = int32_t(index);
  file.Screens.push_back(std::move(screen));
}

// One member's screens join the archive's list, numbered on from the ones before.
void ReadMember(TScreenFile& file, const TArchiveReader& archive, std::size_t index, TArchiveMember& member) {
  std::vector<uint8_t> bytes = archive.Read(index, ArchiveEntryLimit);
  member.Kind = DetectFileKind(member.Name, bytes, bytes.size());
  if (member.Kind == TFileKind::Archive) throw EInOutError("archives inside archives are not opened");
  if (member.Kind == TFileKind::Image) throw EInOutError("pictures inside archives are not opened");
  TScreenFile inner = ReadScreenFile(member.Name, std::move(bytes));
  member.Screens = inner.Screens.size();
  for (std::size_t i = 0; i < inner.Screens.size(); ++i) {
    TFoundScreen screen = std::move(inner.Screens[i]);
    screen.Number = int32_t(file.Screens.size() + 1);
    screen.Label = member.Name + ": screen " + std::to_string(i + 1);
    screen.Block = nullptr;
    file.Screens.push_back(std::move(screen));
  }
  for (const std::string& note : inner.Notes) file.Notes.push_back(member.Name + ": " + note);
}

// Refusals the directory alone decides, before a byte of the member is inflated.
void CheckEntry(const TArchiveEntry& entry, TFileKind kind) {
  if (kind == TFileKind::Archive) throw EInOutError("archives inside archives are not opened");
  if (entry.Encrypted) throw EInOutError("it is encrypted");
}

void ListMember(TScreenFile& file, const TArchiveReader& archive, std::size_t index, TArchiveEntry& entry) {
  TArchiveMember& member = file.Members.emplace_back();
  member.Name = std::move(entry.Name);
  member.Size = entry.Size;
  if (entry.Folder) return;
  try {
    // Pictures in an archive are its inlay scans and screenshots, not its
    // screens: converting each would slow every opening and crowd the picker.
    const TFileKind kind = MemberKind(archive, index, member.Name, entry);
    if (kind == TFileKind::None || kind == TFileKind::Image) return;
    member.Kind = kind;
    CheckEntry(entry, member.Kind);
    if (!OneScreenByDirectory(member)) return ReadMember(file, archive, index, member);
    member.Screens = 1;
    AddPackedScreen(file, index, member);
  } catch (const std::exception& error) {
    member.Problem = error.what();
    file.Notes.push_back(member.Name + ": " + member.Problem);
  }
}

}  // namespace

TArchiveReader::TArchiveReader(TSharedBytes bytes) : vBytes(std::move(bytes)), vZip(vBytes) {}

TArchiveReader::TArchiveReader(int fd) : vZip(fd) {}

std::vector<uint8_t> TArchiveReader::Read(std::size_t index, uint64_t limit) const {
  const std::lock_guard<std::mutex> hold(vLock);
  return vZip.Read(index, limit);
}

std::vector<uint8_t> TArchiveReader::ReadHead(std::size_t index, std::size_t count) const {
  const std::lock_guard<std::mutex> hold(vLock);
  return vZip.ReadHead(index, count);
}

namespace {

void ListArchive(TScreenFile& file, const std::shared_ptr<TArchiveReader>& archive) {
  std::vector<TArchiveEntry> entries = archive->TakeEntries();
  file.Members.reserve(entries.size());
  file.Screens.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) ListMember(file, *archive, i, entries[i]);
  if (!file.Screens.empty()) {
    file.Archive = archive;
    return;
  }
  // Every member that might have held a screen failed: that failure is the answer.
  if (!file.Notes.empty()) throw EInOutError("the archive holds no screen that can be read; " + file.Notes.front());
  file.NoScreen = "the archive holds no screen";
}

}  // namespace

void ReadArchive(TScreenFile& file) { ListArchive(file, std::make_shared<TArchiveReader>(file.Bytes)); }

void ReadArchive(TScreenFile& file, int fd) { ListArchive(file, std::make_shared<TArchiveReader>(fd)); }

TSharedBytes ScreenDataOf(const TScreenFile& file, const TFoundScreen& screen) {
  if (screen.Member < 0 || !file.Archive) return screen.Data;
  const std::string& name = file.Members.at(std::size_t(screen.Member)).Name;
  try {
    // Listed as one raw screen by its directory entry: a member that inflates
    // to more than that is refused rather than read on.
    TScreenFile inner = ReadScreenFile(name, file.Archive->Read(std::size_t(screen.Member), ScreenBytes));
    if (inner.Screens.empty()) throw EInOutError(inner.NoScreen);
    return inner.Screens.front().Data;
  } catch (const std::exception& error) {
    throw EInOutError(name + ": " + error.what());
  }
}

}  // namespace tessel
