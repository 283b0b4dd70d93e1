#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/text_encoding.h"
#include "foundation/path_funcs.h"

namespace tessel {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ECommandError(ShownPath(path) + ": " + reason);
}

// The window's own test, so both take the same files for screens and tapes.
bool HasExtension(const std::string& path, const std::string& ext) { return MatchesExtension(ExtractName(path), ext); }

struct stat StatOrFail(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) Fail(path, errno == ENOENT ? "no such file" : std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail(path, "is a folder, not a file");
  return st;
}

[[noreturn]] void FailTooLarge(const std::string& path, std::optional<uint64_t> size) {
  Fail(path, "too large for a screen file: " +
                 (size ? std::to_string(*size) + " bytes (at most " + std::to_string(MaxScreenFileBytes) + ")"
                       : "more than " + std::to_string(MaxScreenFileBytes) + " bytes"));
}

// The whole file, or for a screen file at most MaxScreenFileBytes of it: a
// device or a pipe tells no size, so the read itself stops past the limit.
std::vector<uint8_t> ReadBytes(const std::string& path, const struct stat& st, bool screenFile) {
  if (screenFile && S_ISREG(st.st_mode) && uint64_t(st.st_size) > MaxScreenFileBytes)
    FailTooLarge(path, uint64_t(st.st_size));
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path, std::string("cannot open: ") + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      Fail(path, std::string("cannot read: ") + std::strerror(error));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (screenFile && bytes.size() > MaxScreenFileBytes) {
      close(fd);
      FailTooLarge(path, std::nullopt);
    }
  }
  close(fd);
  return bytes;
}

std::string ScreenListLine(const TAP& tape, const TTAPBlock& block, int32_t index) {
  return "  block " + std::to_string(index) + " at offset " + std::to_string(block.Offset()) + ": \"" +
         PrintableText(SpeccyNameText(TapeNameFor(tape, block))) + "\"";
}

int32_t IndexOf(const TAP& tape, const TTAPBlock* block) {
  for (int32_t i = 1; i <= tape.HIGH(); ++i)
    if (tape.GetBlock(i) == block) return i;
  return 0;
}

const TTAPBlock& ChooseBlock(const TInput& input, std::optional<int32_t> block, int32_t& index) {
  const TAP& tape = *input.Tape;
  if (block) {
    const TTAPBlock* chosen = tape.GetBlock(*block);
    if (!chosen)
      Fail(input.Path,
           "has no block " + std::to_string(*block) + " (the tape has " + std::to_string(tape.Count()) + " blocks)");
    if (!IsScreenBlock(*chosen))
      Fail(input.Path, "block " + std::to_string(*block) + " is not a screen (it holds " +
                           std::to_string(chosen->Data().size()) + " data bytes, a screen 6912)");
    index = *block;
    return *chosen;
  }
  auto screens = ScreenBlocks(tape);
  if (screens.empty()) Fail(input.Path, "the tape holds no screen block");
  if (screens.size() > 1) {
    std::string list;
    for (const TTAPBlock* s : screens) list += "\n" + ScreenListLine(tape, *s, IndexOf(tape, s));
    Fail(input.Path,
         "the tape holds " + std::to_string(screens.size()) + " screens; choose one with --block N:" + list);
  }
  index = IndexOf(tape, screens.front());
  return *screens.front();
}

}  // namespace

TInput LoadInput(const std::string& path) {
  struct stat st = StatOrFail(path);
  TInput input;
  input.Path = path;
  if (HasExtension(path, "tap")) {
    input.Kind = TInputKind::Tape;
  } else if (!HasExtension(path, "scr") && !(S_ISREG(st.st_mode) && st.st_size == off_t(ScreenBytes))) {
    Fail(path, "not a screen file or tape (a screen file has the extension .scr or 6912 bytes)");
  }
  try {
    input.Bytes = ReadBytes(path, st, input.Kind == TInputKind::ScreenFile);
  } catch (const std::bad_alloc&) {
    Fail(path, "too large to read into memory");
  }
  if (input.Kind == TInputKind::Tape) {
    try {
      input.Tape = std::make_unique<TAP>(std::span<const uint8_t>(input.Bytes), 0);
    } catch (const std::exception& e) {
      Fail(path, e.what());
    }
  }
  return input;
}

TChosenScreen ChooseScreen(const TInput& input, std::optional<int32_t> block) {
  TChosenScreen chosen;
  chosen.FileName = input.Path;
  if (input.Kind == TInputKind::ScreenFile) {
    if (block) Fail(input.Path, "--block applies to tapes only, and this is a screen file");
    if (!IsScreen(input.Bytes))
      Fail(input.Path, "not a screen: it holds " + std::to_string(input.Bytes.size()) + " bytes, fewer than 6912");
    chosen.Data = input.Bytes;
    chosen.Name = DisplayNameFromFile(input.Path);
    return chosen;
  }
  const TTAPBlock& b = ChooseBlock(input, block, chosen.BlockIndex);
  chosen.Tap = true;
  chosen.FileOfs = uint32_t(b.Offset());
  chosen.Data = b.Data();
  chosen.Name = TapeNameFor(*input.Tape, b);
  return chosen;
}

}  // namespace tessel
