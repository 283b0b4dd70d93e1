#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/text_encoding.h"
#include "formats/file_kind.h"
#include "foundation/file_handle.h"
#include "foundation/page_memory.h"

namespace tessel {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ECommandError(ShownPath(path) + ": " + reason);
}

struct stat StatOrFail(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) Fail(path, errno == ENOENT ? "no such file" : std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail(path, "is a folder, not a file");
  return st;
}

[[noreturn]] void FailTooLarge(const std::string& path, TFileKind kind, std::optional<uint64_t> size) {
  const uint64_t limit = ReadLimit(kind);
  Fail(path, "too large for a " + std::string(FileKindName(kind)) + ": " +
                 (size ? std::to_string(*size) + " bytes (at most " + std::to_string(limit) + ")"
                       : "more than " + std::to_string(limit) + " bytes"));
}

// Reads on to the end of the file after the bytes already read, at most
// `limit` in all: a device or a pipe tells no size, and a file may grow.
std::vector<uint8_t> ReadOn(const std::string& path, int fd, std::vector<uint8_t> bytes, std::size_t room,
                            uint64_t limit, TFileKind kind) {
  std::size_t filled = bytes.size();
  bytes.resize(std::max(filled + room, 2 * filled));
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(path, std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) break;
    filled += std::size_t(n);
    if (filled > limit) FailTooLarge(path, kind, std::nullopt);
  }
  bytes.resize(filled);
  return bytes;
}

// A large regular file is read straight into pages of its size, one byte
// more so that its end is seen in the same read: growing a buffer as the reads came in
// held a large tape twice over for a moment, and a zero-filled one wrote every
// byte once before the read did.
TSharedBytes ReadRegular(const std::string& path, int fd, std::size_t size, uint64_t limit, TFileKind kind) {
  const std::shared_ptr<uint8_t> pages = PageMemory(size + 1);
  std::size_t filled = 0;
  while (filled <= size) {
    const ssize_t n = read(fd, pages.get() + filled, size + 1 - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(path, std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) return TSharedBytes(pages, std::span<const uint8_t>(pages.get(), filled));
    filled += std::size_t(n);
    if (filled > limit) FailTooLarge(path, kind, std::nullopt);
  }
  // The file grew since it was measured.
  return TSharedBytes(ReadOn(path, fd, std::vector<uint8_t>(pages.get(), pages.get() + filled), 65536, limit, kind));
}

// The whole file, at most what a file of its kind can hold.
TSharedBytes ReadBytes(const std::string& path, const struct stat& st, TFileKind kind) {
  const uint64_t limit = ReadLimit(kind);
  if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limit) FailTooLarge(path, kind, uint64_t(st.st_size));
  const TFileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) Fail(path, std::string("cannot open: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return TSharedBytes(ReadOn(path, file.Fd(), {}, 65536, limit, kind));
  const auto size = std::size_t(st.st_size);
  // Fresh pages cost a fault each: a small file goes to memory the heap has
  // had before, one byte more than its size so that its end is seen at once.
  if (size < LargePageFile) return TSharedBytes(ReadOn(path, file.Fd(), {}, size + 1, limit, kind));
  return ReadRegular(path, file.Fd(), size, limit, kind);
}

// The screens of a TAP tape are its screen blocks, named and numbered as the
// reader found them in one pass.
const TFoundScreen* ScreenAtBlock(const TInput& input, int32_t block) {
  for (const TFoundScreen& screen : input.Screens)
    if (screen.Number == block) return &screen;
  return nullptr;
}

const TFoundScreen& ChooseBlock(const TInput& input, std::optional<int32_t> block) {
  const TAP& tape = *input.Tape();
  if (block) {
    const TTAPBlock* chosen = tape.GetBlock(*block);
    if (!chosen)
      Fail(input.Path,
           "has no block " + std::to_string(*block) + " (the tape has " + std::to_string(tape.Count()) + " blocks)");
    const TFoundScreen* screen = ScreenAtBlock(input, *block);
    if (!screen)
      Fail(input.Path, "block " + std::to_string(*block) + " is not a screen (it holds " +
                           std::to_string(chosen->Data().size()) + " data bytes, a screen 6912)");
    return *screen;
  }
  if (input.Screens.empty()) Fail(input.Path, "the tape holds no screen block");
  if (input.Screens.size() > 1) {
    std::string list;
    for (const TFoundScreen& s : input.Screens)
      list += "\n  block " + std::to_string(s.Number) + " at offset " + std::to_string(s.FileOfs) + ": \"" +
              PrintableText(SpeccyNameText(s.Name)) + "\"";
    Fail(input.Path,
         "the tape holds " + std::to_string(input.Screens.size()) + " screens; choose one with --block N:" + list);
  }
  return input.Screens.front();
}

std::string FoundListLine(const TInput& input, const TFoundScreen& screen) {
  if (input.Tape())
    return "  block " + std::to_string(screen.Number) + " at offset " + std::to_string(screen.FileOfs) + ": \"" +
           PrintableText(SpeccyNameText(screen.Name)) + "\"";
  return "  screen " + std::to_string(screen.Number) + ": " + PrintableText(screen.Label);
}

[[noreturn]] void FailNoSuchScreen(const TInput& input, int32_t block) {
  if (input.Tzx) {
    const auto& blocks = input.Tzx->Blocks;
    if (block > int32_t(blocks.size()))
      Fail(input.Path,
           "has no block " + std::to_string(block) + " (the tape has " + std::to_string(blocks.size()) + " blocks)");
    const TTzxBlock& b = blocks[std::size_t(block - 1)];
    const std::string held = b.DataBlock > 0
                                 ? std::to_string(input.Tzx->Tape.Blocks.At(std::size_t(b.DataBlock - 1))->Bytes.size())
                                 : std::string("no");
    Fail(input.Path,
         "block " + std::to_string(block) + " is not a screen (it holds " + held + " data bytes, a screen 6912)");
  }
  const std::size_t n = input.Screens.size();
  Fail(input.Path, "has no screen " + std::to_string(block) + " (the " + KindNoun(input.Kind) + " holds " +
                       std::to_string(n) + (n == 1 ? " screen)" : " screens)"));
}

// TZX tapes, snapshots and archives: the screens their reader listed.
const TFoundScreen& ChooseFound(const TInput& input, std::optional<int32_t> block) {
  if (block) {
    for (const TFoundScreen& screen : input.Screens)
      if (screen.Number == *block) return screen;
    FailNoSuchScreen(input, *block);
  }
  if (input.Screens.empty()) Fail(input.Path, input.NoScreen.empty() ? "it holds no screen" : input.NoScreen);
  if (input.Screens.size() > 1) {
    std::string list;
    for (const TFoundScreen& screen : input.Screens) list += "\n" + FoundListLine(input, screen);
    Fail(input.Path, "the " + KindNoun(input.Kind) + " holds " + std::to_string(input.Screens.size()) +
                         " screens; choose one with --block N:" + list);
  }
  return input.Screens.front();
}

}  // namespace

std::string KindNoun(TFileKind kind) {
  switch (kind) {
    case TFileKind::Tap:
    case TFileKind::Tzx:
      return "tape";
    case TFileKind::Sna:
    case TFileKind::Z80:
      return "snapshot";
    case TFileKind::Archive:
      return "archive";
    case TFileKind::Plus3Dos:
      return "+3DOS file";
    default:
      return "screen file";
  }
}

TInput LoadInput(const std::string& path) {
  const struct stat st = StatOrFail(path);
  // Judged by its first bytes, so that a large file of no kind is never read whole.
  const TFileKind kind = FileKindOf(path);
  if (kind == TFileKind::None)
    Fail(path,
         "not a screen file or tape (a screen file has the extension .scr or 6912 bytes; tapes are .tap or .tzx, "
         "snapshots .sna or .z80, archives .zip)");
  TSharedBytes bytes;
  try {
    bytes = ReadBytes(path, st, kind);
  } catch (const std::bad_alloc&) {
    Fail(path, "too large to read into memory");
  }
  TInput input;
  try {
    input = ReadScreenFile(path, std::move(bytes));
  } catch (const std::bad_alloc&) {
    Fail(path, "too large to read into memory");
  } catch (const std::exception& e) {
    Fail(path, e.what());
  }
  for (const std::string& note : input.Notes)
    std::cerr << "tessel-cli: warning: " << ShownPath(path) << ": " << note << "\n";
  return input;
}

TChosenScreen ChooseScreen(const TInput& input, std::optional<int32_t> block) {
  TChosenScreen chosen;
  chosen.FileName = input.Path;
  chosen.Kind = input.Kind;
  if (input.Kind == TFileKind::ScreenFile || input.Kind == TFileKind::Plus3Dos) {
    if (block)
      Fail(input.Path, "--block applies to tapes, snapshots and archives only, and this is a " + KindNoun(input.Kind));
    if (input.Screens.empty()) Fail(input.Path, "not a screen: " + input.NoScreen);
    chosen.FileOfs = input.Screens.front().FileOfs;
    chosen.Data = input.Screens.front().Data;
    chosen.Name = input.Screens.front().Name;
    return chosen;
  }
  chosen.Tap = input.Tape() != nullptr;
  const TFoundScreen& screen = input.Kind == TFileKind::Tap ? ChooseBlock(input, block) : ChooseFound(input, block);
  chosen.BlockIndex = screen.Number;
  chosen.FileOfs = screen.FileOfs;
  chosen.Data = screen.Data;
  chosen.Name = screen.Name;
  return chosen;
}

}  // namespace tessel
