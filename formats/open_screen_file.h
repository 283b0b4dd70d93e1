#pragma once
// The one door through which the window, its preview, Page Down and every
// tessel-cli command open a file: its kind is decided once (the extension, or
// the first bytes where they overrule it), the file is read once with that
// kind's size limit into memory that the tape's blocks and the screens then
// view, and its reader finds the screens. The callers word the failure their
// own way (a command's "PATH: reason", the window's status line) from one
// problem and one reason.

#include <stdexcept>
#include <string>

#include "formats/screen_file.h"
#include "foundation/file_handle.h"

namespace tessel {

enum class TOpenProblem {
  NoSuchFile,   // "no such file"
  Folder,       // "is a folder, not a file"
  NoKind,       // no screen file, tape, snapshot, archive or picture by name, size or content
  TooLarge,     // more than a file of its kind can hold (ReadLimit)
  Unreadable,   // cannot be opened or read: the system's reason
  OutOfMemory,  // "too large to read into memory"
  Rejected,     // its reader refused it: the reader's reason
};

// Why a file did not open. what() is the reason without the file's name,
// in lower case, as a command prints it after "PATH: ".
class EOpenError : public std::runtime_error {
 public:
  EOpenError(TOpenProblem problem, const std::string& reason) : std::runtime_error(reason), Problem(problem) {}
  TOpenProblem Problem;
};

// Opens Path for its screens. A pipe or a device is read to its end (up to
// the limit of the kind its name gives); a regular file is read whole in one
// pass. A picture becomes a screen as Options say. Throws EOpenError.
TScreenFile OpenScreenFile(const std::string& path, const TImportOptions& options = {});

// The first half of the door, for a caller that reads the screens its own way
// (the window reads a TAP whose checksums fail as a Spectrum would): the kind,
// decided once, and the bytes, read once. ReadScreenFile(path, Bytes, Kind)
// is the second half. Throws EOpenError.
// An archive in a regular file is not read here: it stays open as Archive,
// and only its directory and the members asked for are ever read.
struct TOpenedFile {
  TFileKind Kind = TFileKind::None;
  TSharedBytes Bytes;
  TFileHandle Archive;
  uint64_t Size = 0;
};
TOpenedFile ReadOpenedFile(const std::string& path);
// The second half for any opened file: ReadScreenFile of its bytes, or the
// archive read where it lies. Throws as ReadScreenFile does.
TScreenFile ReadOpenedScreens(const std::string& path, TOpenedFile opened, const TImportOptions& options = {});

}  // namespace tessel
