#pragma once
// What the window writes out besides saving back: pictures (PNG, the FLASH
// GIF, the clipboard's image) and the screen as a new .scr or .tap file.

#include <QImage>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

#include "screen/screen_data.h"
#include "tape/tape_screens.h"

namespace tessel {

// The frame with every Spectrum pixel a zoom x zoom block, no smoothing.
QImage ZoomedPicture(const Frame& frame, int zoom);

std::vector<uint8_t> PngBytes(const QImage& image);

// Both FLASH phases of the screen, 320 ms each, looping; a screen without
// FLASH is one still frame. Throws EFileError when the encoder fails.
std::vector<uint8_t> FlashGifBytes(std::span<const uint8_t> screen, int zoom);

// For a name ending in .tap a tape (a code header with `name`, then the
// screen); for any other name the screen's bytes as they are.
std::vector<uint8_t> ScreenFileBytes(const QString& target, std::span<const uint8_t> screen, const TSpeccyName& name);

// Writes a file whole or not at all: a temporary file beside it is renamed
// into place. A target that is the file `source` (by any name or link) is
// refused, so the open file is never overwritten this way. Throws EFileError
// with a sentence that names the file.
void WriteNewFile(const QString& path, std::span<const uint8_t> bytes, const QString& source);

// The folder of `file` with a trailing "/".
QString FolderOf(const QString& file);
// The name with `suffix` appended unless it ends in it already (any letter case).
QString WithSuffix(const QString& name, const QString& suffix);
// A name the dialog did not ask about (a suffix was added) may replace a file
// only when the user says so.
bool MayWrite(const QString& chosen, const QString& name);

}  // namespace tessel
