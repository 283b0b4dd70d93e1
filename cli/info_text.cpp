#include <cstdio>

#include "cli/commands.h"
#include "cli/info_output.h"
#include "cli/screen_report.h"
#include "cli/text_encoding.h"
#include "formats/tape_damage.h"
#include "screen/display_modes.h"

namespace tessel {
namespace {

std::string Quoted(const TSpeccyName& name) { return QuotedText(SpeccyNameText(name)); }

void PrintBlockText(std::ostream& out, const TTAPBlock& b, int32_t index) {
  out << "  block " << index << ": " << BlockText(b) << "\n";
}

void PrintTapeText(std::ostream& out, const TInput& input) {
  const TAP& tape = *input.Tape();
  out << "  kind: tape\n  size: " << input.Bytes.size() << " bytes\n  blocks: " << tape.Count() << "\n";
  // A walk, not GetBlock: a block asked for by number is kept as long as the tape.
  for (auto b = tape.Blocks.begin(); b != tape.Blocks.end(); ++b) PrintBlockText(out, *b, int32_t(b.Index() + 1));
  out << "  screens: " << input.Screens.size() << "\n";
  for (const TFoundScreen& s : input.Screens)
    out << "  screen block " << s.Number << ": offset " << s.Block->Offset() << ", name " << Quoted(s.Name) << "\n";
  // The window warns of the same damage in the same words.
  if (tape.CutShortAt >= 0) out << "  damaged: " << CutShortText(tape) << "\n";
}

}  // namespace

std::string QuotedText(std::string_view utf8) { return "\"" + PrintableText(utf8) + "\""; }

std::string BlockText(const TTAPBlock& b) {
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "0x%02X", unsigned(b.ParityByte));
  std::string text = "offset " + std::to_string(b.Offset()) + ", flag " + std::to_string(b.vBlockType) + ", " +
                     std::to_string(b.Data().size()) + " data bytes, checksum " + checksum;
  if (IsHeader(b)) {
    const auto& h = static_cast<const THeaderBlock&>(b);
    text += ", header type " + std::to_string(h.BlockType()) + " (" + std::string(HeaderTypeName(h.BlockType())) +
            ") " + QuotedText(h.Name()) + ", length " + std::to_string(h.Length()) + ", P1 " + std::to_string(h.P1()) +
            ", P2 " + std::to_string(h.P2());
  }
  return text;
}

void PrintScreenText(std::ostream& out, const TScreenReport& r) {
  out << "  size: " << r.Size << " bytes\n  screen: " << (r.IsScreen ? "yes" : "no") << "\n";
  if (!r.IsScreen) return;
  out << "  flash: " << (r.UsesFlash ? "yes" : "no") << "\n";
  const char separator = UserDecimalSeparator();
  for (const auto& m : r.Modes)
    out << "  mode " << m.Mode << " " << ModeName(m.Mode) << ": " << BitCountLine(m.SetBits, separator) << "\n";
}

void PrintInfoText(std::ostream& out, const TInput& input, std::optional<int32_t> block) {
  out << ShownPath(input.Path) << "\n";
  if (input.Kind != TFileKind::ScreenFile && input.Kind != TFileKind::Tap) {
    PrintFormatText(out, input, block);
  } else if (input.Kind == TFileKind::ScreenFile) {
    if (block) ChooseScreen(input, block);  // reports the misplaced --block
    out << "  kind: screen file\n";
    PrintScreenText(out, ReportScreen(input.Bytes));
  } else if (!block) {
    PrintTapeText(out, input);
  } else {
    TChosenScreen s = ChooseScreen(input, block);
    out << "  kind: tape block " << s.BlockIndex << "\n  offset: " << s.FileOfs << "\n  name: " << Quoted(s.Name)
        << "\n";
    PrintScreenText(out, ReportScreen(s.Data));
  }
}

}  // namespace tessel
