#pragma once
// Replacing a file's contents so that it holds either the old or the new bytes.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "foundation/file_handle.h"

namespace tessel {

// The step of ReplaceFileContents that failed, and the errno it left.
struct TReplaceFailure {
  enum EStep { Create, Write, Sync, Close, Rename } Step;
  int Error;
};

// Writes Bytes to a temporary file beside Path (".name.XXXXXX" in Path's
// folder, so the rename stays on one file system), gives it Permissions where
// the file system allows, flushes it to the disk and renames it over Path.
// Nothing on success; on failure the temporary file is removed and Path keeps
// what it held.
std::optional<TReplaceFailure> ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes,
                                                   mode_t permissions);

// The same a piece at a time, for contents made as they are written: the
// temporary file exists from the start, and replaces Path only on Commit.
// Gone without a Commit that succeeded, it is removed and Path keeps what it held.
class TFileReplacement {
 public:
  // WhenReplacing: a one-shot output flushes only a file that takes the place
  // of one. Where Path named nothing a crash can cost nothing but the new file
  // itself, and the rename still makes it appear whole or not at all.
  enum class TFlush { Always, WhenReplacing };
  TFileReplacement(std::string path, mode_t permissions, TFlush flush = TFlush::Always);
  ~TFileReplacement();
  TFileReplacement(TFileReplacement&& other) noexcept;
  TFileReplacement& operator=(TFileReplacement&&) = delete;
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The first step that failed; after one, writes and Commit do nothing more.
  const std::optional<TReplaceFailure>& Failure() const { return vFailure; }
  void Write(std::span<const uint8_t> bytes);
  // Flushes the file to the disk (as TFlush says) and renames it over Path.
  std::optional<TReplaceFailure> Commit();
  // Whether the Commit flushed the file.
  bool Flushed() const { return vFlushed; }

 private:
  void Discard();

  std::string vPath;
  std::string vTemporary;
  TFileHandle vFile;
  std::optional<TReplaceFailure> vFailure;
  TFlush vFlush = TFlush::Always;
  bool vFlushed = false;
};

// What a new file gets: 0666 less the umask.
mode_t NewFilePermissions();

}  // namespace tessel
