#include <cstdio>

#include "cli/commands.h"
#include "cli/info_output.h"
#include "cli/screen_report.h"
#include "cli/text_encoding.h"
#include "screen/display_modes.h"

namespace tessel {
namespace {

std::string Hex(uint8_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", unsigned(value));
  return buf;
}

std::string Quoted(std::string_view utf8) { return "\"" + PrintableText(utf8) + "\""; }
std::string Quoted(const TSpeccyName& name) { return Quoted(SpeccyNameText(name)); }

void PrintScreenText(std::ostream& out, const TScreenReport& r) {
  out << "  size: " << r.Size << " bytes\n  screen: " << (r.IsScreen ? "yes" : "no") << "\n";
  if (!r.IsScreen) return;
  out << "  flash: " << (r.UsesFlash ? "yes" : "no") << "\n";
  const char separator = UserDecimalSeparator();
  for (const auto& m : r.Modes)
    out << "  mode " << m.Mode << " " << ModeName(m.Mode) << ": " << BitCountLine(m.SetBits, separator) << "\n";
}

void PrintBlockText(std::ostream& out, const TTAPBlock& b, int32_t index) {
  out << "  block " << index << ": offset " << b.Offset() << ", flag " << int(b.vBlockType) << ", " << b.Data().size()
      << " data bytes, checksum " << Hex(b.ParityByte);
  if (IsHeader(b)) {
    const auto& h = static_cast<const THeaderBlock&>(b);
    out << ", header type " << int(h.BlockType()) << " (" << HeaderTypeName(h.BlockType()) << ") " << Quoted(h.Name())
        << ", length " << h.Length() << ", P1 " << h.P1() << ", P2 " << h.P2();
  }
  out << "\n";
}

void PrintTapeText(std::ostream& out, const TInput& input) {
  const TAP& tape = *input.Tape;
  out << "  kind: tape\n  size: " << input.Bytes.size() << " bytes\n  blocks: " << tape.Count() << "\n";
  for (int32_t i = 1; i <= tape.HIGH(); ++i) PrintBlockText(out, *tape.GetBlock(i), i);
  auto screens = ScreenBlocks(tape);
  out << "  screens: " << screens.size() << "\n";
  for (int32_t i = 1; i <= tape.HIGH(); ++i)
    if (IsScreenBlock(*tape.GetBlock(i)))
      out << "  screen block " << i << ": offset " << tape.GetBlock(i)->Offset() << ", name "
          << Quoted(TapeNameFor(tape, *tape.GetBlock(i))) << "\n";
}

}  // namespace

void PrintInfoText(std::ostream& out, const TInput& input, std::optional<int32_t> block) {
  out << ShownPath(input.Path) << "\n";
  if (input.Kind == TInputKind::ScreenFile) {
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
