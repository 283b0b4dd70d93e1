#include "cli/input_file.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/text_encoding.h"
#include "formats/archive_screens.h"
#include "formats/open_screen_file.h"

namespace tessel {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ECommandError(ShownPath(path) + ": " + reason);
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
  return "  screen " + std::to_string(screen.Number) + ": " + PrintableText(ScreenLabel(input, screen));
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
    case TFileKind::Image:
      return "picture";
    default:
      return "screen file";
  }
}

TInput LoadInput(const std::string& path, const TImportOptions& import) {
  TInput input;
  try {
    input = OpenScreenFile(path, import);
  } catch (const EOpenError& e) {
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
  if (input.Kind == TFileKind::ScreenFile || input.Kind == TFileKind::Plus3Dos || input.Kind == TFileKind::Image) {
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
  try {
    chosen.Data = ScreenDataOf(input, screen);
  } catch (const EInOutError& e) {
    Fail(input.Path, e.what());
  }
  chosen.Name = screen.Name;
  return chosen;
}

}  // namespace tessel
