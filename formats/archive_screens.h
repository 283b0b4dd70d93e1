#pragma once
// The screens of a ZIP archive, listed from its central directory. A member
// whose directory entry already tells its one screen (a raw screen of 6912
// bytes) stays packed until that screen is asked for: an archive of
// thousands of screens opens, lists and gives any one of them without
// inflating the others. A member whose screens can only be counted by
// reading it (a tape, a snapshot, a +3DOS file) is read while listing, so
// the screens keep one numbering in directory order, whatever is asked for.

#include <cstdint>
#include <mutex>
#include <vector>

#include "formats/zip_archive.h"
#include "tape/shared_bytes.h"

namespace tessel {

struct TScreenFile;
struct TFoundScreen;

// An archive open for its members: the file's bytes and the reading of
// its directory, kept for as long as a listed screen may still be asked for.
class TArchiveReader {
 public:
  explicit TArchiveReader(TSharedBytes bytes);
  // Reads the archive in the file open as `fd` where it lies (TZipArchive(int)).
  explicit TArchiveReader(int fd);
  const TZipArchive& Zip() const { return vZip; }
  // The archive's listing, handed over once (TZipArchive::TakeEntries).
  std::vector<TArchiveEntry> TakeEntries() { return vZip.TakeEntries(); }
  // The member's bytes, at most `limit` of them (TZipArchive::Read).
  std::vector<uint8_t> Read(std::size_t index, uint64_t limit) const;
  std::vector<uint8_t> ReadHead(std::size_t index, std::size_t count) const;

 private:
  TSharedBytes vBytes;
  TZipArchive vZip;
  // The libzip reader a member of another method opens is made once and is
  // not to be used from two threads at once.
  mutable std::mutex vLock;
};

// Lists the archive in file.Bytes into file.Members and file.Screens. Throws
// EInOutError as ReadScreenFile does.
void ReadArchive(TScreenFile& file);
// The same for the archive in the regular file open as `fd`, which is read
// where it lies: its directory now, a member when its screen is asked for.
void ReadArchive(TScreenFile& file, int fd);

// The 6912 bytes of a screen of `file`: its Data, or for a screen of an
// archive that is still packed, its member inflated now. Throws EInOutError
// ("MEMBER: reason") when the member cannot be read or no longer holds it.
TSharedBytes ScreenDataOf(const TScreenFile& file, const TFoundScreen& screen);

}  // namespace tessel
