#include "formats/screen_file.h"

#include <algorithm>

#include "formats/file_kind.h"
#include "formats/snapshot_sna.h"
#include "formats/snapshot_z80.h"
#include "formats/archive_screens.h"

namespace tessel {

namespace {

void ReadScreen(TScreenFile& file) {
  if (!IsScreen(file.Bytes)) {
    file.NoScreen = "it holds " + std::to_string(file.Bytes.size()) + " bytes, fewer than 6912";
    return;
  }
  file.Screens.push_back({file.Bytes, 0, 0, DisplayNameFromFile(file.Path), "", nullptr});
}

// The names come from one pass over the tape: naming each screen by its own
// walk from the start took time in the square of the tape's size.
template <class TNumber>
void ReadTapeScreens(TScreenFile& file, const TAP& tape, TNumber numberOf) {
  for (const TTapeScreen& screen : TapeScreens(tape)) {
    const TTAPBlock& block = *screen.Block;
    file.Screens.push_back(
        {block.Bytes, uint32_t(block.Offset()), numberOf(screen.Index), screen.Name, "", screen.Block});
  }
  if (file.Screens.empty()) file.NoScreen = "the tape holds no screen block";
}

void ReadTap(TScreenFile& file) {
  file.Tap = std::make_unique<TAP>(file.Bytes);
  ReadTapeScreens(file, *file.Tap, [](int32_t index) { return index; });
}

void ReadTzx(TScreenFile& file) {
  file.Tzx = std::make_unique<TZX>(file.Bytes);
  const TZX& tzx = *file.Tzx;
  ReadTapeScreens(file, tzx.Tape, [&](int32_t index) { return tzx.BlockNumberOfData(index); });
  if (!tzx.Damaged()) return;
  // A damaged block after a screen still lets it open; before every screen it is the answer.
  if (file.Screens.empty()) throw EInOutError("the tape is damaged: " + tzx.Damage);
  file.Notes.push_back("the rest of the tape is damaged: " + tzx.Damage);
}

void ReadSnapshot(TScreenFile& file, TSnapshot snapshot) {
  file.Snapshot = std::move(snapshot);
  const TSnapshot& snap = *file.Snapshot;
  for (uint8_t bank : snap.ScreenBanks()) {
    const std::vector<uint8_t>& memory = snap.Banks[bank];
    const std::string shown = bank == snap.DisplayedBank() ? "shown" : "not shown";
    file.Screens.push_back({TSharedBytes(ScreenData(memory.begin(), memory.begin() + ScreenBytes)),
                            snap.ScreenOffset(bank), int32_t(file.Screens.size() + 1), DisplayNameFromFile(file.Path),
                            "bank " + std::to_string(bank) + ", " + shown, nullptr});
  }
}

void ReadPlus3(TScreenFile& file) {
  file.Plus3 = ReadPlus3Header(file.Bytes);
  if (!file.Plus3->IsScreen()) {
    file.NoScreen = file.Plus3->NotAScreen();
    return;
  }
  const std::size_t end = Plus3HeaderSize + ScreenBytes;
  if (file.Bytes.size() < end)
    throw EInOutError("the +3DOS screen file ends at offset " + std::to_string(file.Bytes.size()) +
                      ", before the end of its 6912 screen bytes");
  file.Screens.push_back({file.Bytes.Slice(Plus3HeaderSize, ScreenBytes), uint32_t(Plus3HeaderSize), 0,
                          DisplayNameFromFile(file.Path), "", nullptr});
}

void ReadPicture(TScreenFile& file, const TImportOptions& options) {
  auto picture = std::make_shared<const TPicture>(DecodeImage(file.Bytes));
  TPictureImport import = ImportPicture(*picture, options);
  file.Picture = TPictureFile{PictureFormatOf(file.Bytes), picture->Width, picture->Height, options, import.Exact,
                              import.ScreenShaped, std::move(import.BrokenCells), import.MeanError, picture};
  file.Screens.push_back({TSharedBytes(std::move(import.Screen)), 0, 0, DisplayNameFromFile(file.Path), "", nullptr});
}

}  // namespace

const TAP* TScreenFile::Tape() const {
  if (Tzx) return &Tzx->Tape;
  return Tap.get();
}

TScreenFile ReadScreenFile(const std::string& path, std::vector<uint8_t> bytes) {
  return ReadScreenFile(path, TSharedBytes(std::move(bytes)));
}

TScreenFile ReadScreenFile(const std::string& path, TSharedBytes bytes) {
  const TFileKind kind = DetectFileKind(path, bytes, bytes.size());
  return ReadScreenFile(path, std::move(bytes), kind);
}

TScreenFile ReadScreenFile(const std::string& path, TSharedBytes bytes, TFileKind kind,
                           const TImportOptions& options) {
  TScreenFile file;
  file.Path = path;
  file.NamedKind = KindByExtension(path);
  file.Kind = kind;
  file.Bytes = std::move(bytes);
  file.Size = file.Bytes.size();
  switch (file.Kind) {
    case TFileKind::None:
      break;
    case TFileKind::ScreenFile:
      ReadScreen(file);
      break;
    case TFileKind::Tap:
      ReadTap(file);
      break;
    case TFileKind::Tzx:
      ReadTzx(file);
      break;
    case TFileKind::Sna:
      ReadSnapshot(file, ReadSna(file.Bytes));
      break;
    case TFileKind::Z80:
      ReadSnapshot(file, ReadZ80(file.Bytes));
      break;
    case TFileKind::Plus3Dos:
      ReadPlus3(file);
      break;
    case TFileKind::Archive:
      ReadArchive(file);
      break;
    case TFileKind::Image:
      ReadPicture(file, options);
      break;
  }
  return file;
}

std::string ScreenLabel(const TScreenFile& file, const TFoundScreen& screen) {
  if (!screen.Label.empty() || screen.Member < 0) return screen.Label;
  return file.Members.at(std::size_t(screen.Member)).Name + ": screen 1";
}

}  // namespace tessel
