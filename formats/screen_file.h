#pragma once
// A file opened for the screens it holds, whatever its kind: what its reader
// found, and its screens in the order the picker and --block number them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/image_decode.h"
#include "formats/plus3dos.h"
#include "formats/snapshot.h"
#include "screen/picture_import.h"
#include "screen/screen_data.h"
#include "screen/screen_slot.h"
#include "tape/shared_bytes.h"
#include "tape/tap_reader.h"
#include "tape/tape_screens.h"
#include "tape/tzx_reader.h"

namespace tessel {

struct TFoundScreen {
  TSharedBytes Data;                 // 6912 bytes; all of a screen file. Views the file's bytes where it can
  uint32_t FileOfs = 0;              // of the first screen byte in the file (in its member for an archive); for a
                                     // compressed .z80 page, where its packed data starts
  int32_t Number = 0;                // what --block names it by: a tape's block number, else its place in the list
  TSpeccyName Name{};                // the tape name, or one made from the (member) file name
  std::string Label;                 // how the picker lists a snapshot's or an archive's screen (ScreenLabel)
  const TTAPBlock* Block = nullptr;  // the block of this file's tape that holds it
  int32_t Member = -1;               // an archive's member still packed, Data empty: ScreenDataOf inflates it
};

struct TArchiveMember {
  std::string Name;
  uint64_t Size = 0;
  TFileKind Kind = TFileKind::None;  // None: its name is of no kind Tessel reads, so it was not read
  std::size_t Screens = 0;
  std::string Problem;  // why it could not be read; empty when it was
};

// A picture read as a screen: what it was and how it became one.
struct TPictureFile {
  TPictureFormat Format = TPictureFormat::None;
  int Width = 0, Height = 0;
  TImportOptions Options;               // the options it was converted with
  bool Exact = false;                   // read pixel for pixel: it was a Spectrum screen
  bool ScreenShaped = false;            // read as a screen: a screen's size (any border, zoom), most cells a screen's
  std::vector<TCellPlace> BrokenCells;  // of a screen-shaped picture, the cells that kept it from being exact
  double MeanError = 0;                 // mean OKLab distance of the screen's picture to the scaled source
  // The decoded picture, kept so that new options convert it again without reading the file.
  std::shared_ptr<const TPicture> Source;
};

class TArchiveReader;

struct TScreenFile {
  std::string Path;
  TFileKind Kind = TFileKind::None;
  TFileKind NamedKind = TFileKind::None;  // what the extension says
  TSharedBytes Bytes;                     // the whole file; the tape's blocks and the screens view it. Empty
                                          // for an archive read where it lies (ReadArchive with a file)
  uint64_t Size = 0;                      // of the file
  std::unique_ptr<TAP> Tap;
  std::unique_ptr<TZX> Tzx;
  std::optional<TSnapshot> Snapshot;
  std::optional<TPlus3Header> Plus3;
  std::vector<TArchiveMember> Members;
  std::optional<TPictureFile> Picture;

  std::shared_ptr<const TArchiveReader> Archive;  // reads the members still packed
  std::vector<TFoundScreen> Screens;
  std::vector<std::string> Notes;  // what was not read: the damaged rest of a tape, members of an archive
  std::string NoScreen;            // why the file holds no screen, when it holds none

  // The data blocks of a TAP or TZX tape; null for other kinds.
  const TAP* Tape() const;
};

// Reads `bytes`, the contents of the file `path`, as DetectFileKind decides.
// Throws EInOutError (ETapeLoadingError for a TAP) when the reader rejects the
// input, which includes a TZX damaged before its first screen and an archive
// with no screen whose members failed to read. A file of kind None comes back
// with no screens.
TScreenFile ReadScreenFile(const std::string& path, std::vector<uint8_t> bytes);
// The same for bytes that stay shared with their other owners.
TScreenFile ReadScreenFile(const std::string& path, TSharedBytes bytes);
// The same with the kind already decided (DetectFileKind of these bytes). A
// picture becomes a screen as Options say.
TScreenFile ReadScreenFile(const std::string& path, TSharedBytes bytes, TFileKind kind,
                           const TImportOptions& options = {});

// How the picker and info list a screen of `file`: its Label; for a packed
// member's one screen "MEMBER: screen 1", made when asked rather than for
// each of the thousands an archive may list.
std::string ScreenLabel(const TScreenFile& file, const TFoundScreen& screen);

}  // namespace tessel
