#include "formats/screen_save.h"

#include "formats/plus3dos.h"
#include "formats/snapshot_sna.h"
#include "formats/snapshot_z80.h"
#include "screen/save_back.h"
#include "screen/screen_data.h"
#include "tape/tap_reader.h"
#include "tape/tzx_writer.h"

namespace tessel {

std::vector<uint8_t> WithScreen(TFileKind kind, std::span<const uint8_t> file, uint32_t fileOfs,
                                std::span<const uint8_t> data) {
  switch (kind) {
    case TFileKind::Tzx:
      return WithTzxBlockData(file, fileOfs, data);
    case TFileKind::Sna:
      return WithSnaScreen(file, fileOfs, data);
    case TFileKind::Z80:
      return WithZ80Screen(file, fileOfs, data);
    case TFileKind::Plus3Dos:
      return WithPlus3Screen(file, data);
    default:
      throw EInOutError("this kind of file takes no screen by its format");
  }
}

void SaveScreen(const std::string& fileName, TFileKind kind, uint32_t fileOfs, std::span<const uint8_t> data,
                TBackup backup) {
  switch (kind) {
    case TFileKind::None:
    case TFileKind::ScreenFile:
      SaveBack(fileName, fileOfs, false, data, backup);
      return;
    case TFileKind::Tap:
      SaveBack(fileName, fileOfs, true, data, backup);
      return;
    case TFileKind::Image:
      throw ESaveError("Cannot save \"" + fileName +
                       "\": it is a picture, not a Spectrum file. Save the screen as a new .scr or .tap file instead.");
    case TFileKind::Archive:
      throw ESaveError("Cannot save \"" + fileName +
                       "\": it is a ZIP archive, and Tessel does not write into archives. Take the file out of the "
                       "archive and open that to save the screen.");
    default:
      break;
  }
  // The modes keep a screen's length, so anything else did not come from this file.
  if (data.size() != ScreenBytes)
    throw ESaveError("Cannot save \"" + fileName + "\": there is no screen of 6912 bytes to write.");
  SaveBack(
      fileName, [&](std::span<const uint8_t> current) { return WithScreen(kind, current, fileOfs, data); }, backup);
}

void SaveScreen(const TScreen& slot, TBackup backup) {
  SaveScreen(slot.FileName, slot.Kind, slot.FileOfs, slot.Data, backup);
}

}  // namespace tessel
