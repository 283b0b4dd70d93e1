#pragma once
// Which reader a file goes to: its extension, overruled by a signature at its
// start where the extension lies.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_slot.h"

namespace tessel {

// "scr", "tap", "tzx", "sna", "z80", "zip" (any letter case), Image for a
// picture's extension (ImageFileExtensions); None for others.
TFileKind KindByExtension(const std::string& fileName);

// A signature ("ZXTape!", "PLUS3DOS", a ZIP header, a picture's) decides, whatever the
// extension says. Without one the extension decides, and a file of another
// extension is a screen file when it holds exactly 6912 bytes. A raw screen has
// no signature, so a 6912-byte file that the extension (or its lack) calls a
// screen stays one whatever its first bytes spell.
TFileKind DetectFileKind(const std::string& fileName, std::span<const uint8_t> head, uint64_t size);

// The same for a file on disk, from its first bytes only. Never throws: a file
// that cannot be read is judged by its name (a missing one has no size), so the
// reader that follows reports the failure.
TFileKind FileKindOf(const std::string& path);
// The same for a file already open as Fd: its first bytes are read in place
// (pread), so the file's position stays at its start for the read that follows.
TFileKind FileKindOf(int fd, const std::string& path);

// "screen file", "TAP tape", "TZX tape", "SNA snapshot", "Z80 snapshot",
// "+3DOS screen file", "ZIP archive", "picture"; "unknown" for None.
std::string_view FileKindName(TFileKind kind);
// "SCR", "TAP", "TZX", "SNA", "Z80", "SCR", "ZIP", "PNG": the extension a kind usually has.
std::string_view FileKindExtension(TFileKind kind);

// How much of a file of Kind is ever read: a screen file, a +3DOS file or a
// snapshot is small, so more than 1 MB is no such file (a link to /dev/zero
// would otherwise be read until memory runs out); a tape or an archive may be
// large, up to 1 GB; a picture up to 256 MB.
uint64_t ReadLimit(TFileKind kind);

// The extensions of every kind, for the open dialog, drops and the command line.
const std::vector<std::string>& ScreenFileExtensions();
// The pictures' extensions: png, gif, jpg, jpeg, jpe, bmp.
const std::vector<std::string>& ImageFileExtensions();

}  // namespace tessel
