// info as text for TZX tapes, snapshots, +3DOS files and archives.
#include <cstdio>

#include "cli/info_output.h"
#include "cli/text_encoding.h"
#include "formats/file_kind.h"
#include "tape/tzx_blocks.h"

namespace tessel {
namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

void PrintTzxBlock(std::ostream& out, const TInput& input, const TTzxBlock& block, std::size_t number) {
  const std::span<const uint8_t> body = std::span(input.Bytes).subspan(std::size_t(block.Offset) + 1, block.Length);
  const std::string details = DescribeTzxBody(block.Id, body);
  out << "  block " << number << ": ID " << Hex(block.Id, 2) << " " << TzxBlockRule(block.Id).Name;
  if (!details.empty()) out << (block.DataBlock ? ", " : ": ") << PrintableText(details);
  if (block.DataBlock) out << ": " << BlockText(*input.Tzx->Tape.Blocks.At(std::size_t(block.DataBlock - 1)));
  out << "\n";
}

void PrintTzx(std::ostream& out, const TInput& input) {
  const TZX& tzx = *input.Tzx;
  out << "  version: " << int(tzx.MajorVersion) << "." << (tzx.MinorVersion < 10 ? "0" : "") << int(tzx.MinorVersion)
      << "\n  blocks: " << tzx.Blocks.size() << "\n";
  for (std::size_t i = 0; i < tzx.Blocks.size(); ++i) PrintTzxBlock(out, input, tzx.Blocks[i], i + 1);
  if (tzx.Damaged()) out << "  damaged: the rest of the tape is not read: " << tzx.Damage << "\n";
  out << "  screens: " << input.Screens.size() << "\n";
  for (const TFoundScreen& screen : input.Screens)
    out << "  screen block " << screen.Number << ": offset " << screen.FileOfs << ", name "
        << QuotedText(SpeccyNameText(screen.Name)) << "\n";
}

void PrintSnapshot(std::ostream& out, const TInput& input) {
  const TSnapshot& snap = *input.Snapshot;
  if (snap.Version) out << "  version: " << snap.Version << "\n";
  out << "  machine: " << snap.Machine;
  if (snap.Version >= 2) out << " (hardware mode " << int(snap.HardwareMode) << ")";
  out << "\n";
  if (snap.Is128K) out << "  port 0x7FFD: 0x" << Hex(snap.Port7FFD, 2) << "\n";
  for (const std::string& note : snap.Notes) out << "  note: " << note << "\n";
  out << "  screens: " << input.Screens.size() << "\n";
  for (const TFoundScreen& screen : input.Screens)
    out << "  screen " << screen.Number << ": " << ScreenLabel(input, screen) << ", offset " << screen.FileOfs << "\n";
}

void PrintArchive(std::ostream& out, const TInput& input) {
  out << "  entries: " << input.Members.size() << "\n";
  for (std::size_t i = 0; i < input.Members.size(); ++i) {
    const TArchiveMember& m = input.Members[i];
    out << "  entry " << i + 1 << ": " << QuotedText(FileNameToUtf8(m.Name)) << ", " << m.Size << " bytes, ";
    if (!m.Problem.empty())
      out << "not read: " << PrintableText(m.Problem);
    else if (m.Kind == TFileKind::None)
      out << "skipped";
    else
      out << FileKindName(m.Kind) << ", " << m.Screens << (m.Screens == 1 ? " screen" : " screens");
    out << "\n";
  }
  out << "  screens: " << input.Screens.size() << "\n";
  for (const TFoundScreen& screen : input.Screens)
    out << "  screen " << screen.Number << ": " << QuotedText(FileNameToUtf8(ScreenLabel(input, screen))) << ", name "
        << QuotedText(SpeccyNameText(screen.Name)) << "\n";
}

void PrintPlus3(std::ostream& out, const TInput& input) {
  const TPlus3Header& h = *input.Plus3;
  out << "  header: +3DOS issue " << int(h.Issue) << ", version " << int(h.Version) << ", file length " << h.FileLength
      << ", type " << int(h.Type) << " (" << HeaderTypeName(h.Type) << "), length " << h.DataLength << ", P1 "
      << h.Param1 << ", P2 " << h.Param2 << ", checksum 0x" << Hex(h.Checksum, 2) << " (right)\n";
  if (input.Screens.empty()) {
    out << "  screen: no (" << input.NoScreen << ")\n";
    return;
  }
  PrintScreenText(out, ReportScreen(input.Screens.front().Data));
}

void PrintChosen(std::ostream& out, const TInput& input, int32_t block) {
  const TChosenScreen s = ChooseScreen(input, block);
  const TFoundScreen* found = nullptr;
  for (const TFoundScreen& screen : input.Screens)
    if (screen.Number == s.BlockIndex) found = &screen;
  out << "  kind: " << (input.Tape() ? "tape block " : KindNoun(input.Kind) + " screen ") << s.BlockIndex << "\n";
  if (found && !found->Label.empty()) out << "  from: " << PrintableText(FileNameToUtf8(found->Label)) << "\n";
  out << "  offset: " << s.FileOfs << "\n  name: " << QuotedText(SpeccyNameText(s.Name)) << "\n";
  PrintScreenText(out, ReportScreen(s.Data));
}

}  // namespace

void PrintFormatText(std::ostream& out, const TInput& input, std::optional<int32_t> block) {
  if (block && input.Kind != TFileKind::Plus3Dos) return PrintChosen(out, input, *block);
  if (block) ChooseScreen(input, block);  // reports the misplaced --block
  out << "  kind: " << FileKindName(input.Kind) << "\n";
  if (const std::string mismatch = KindMismatch(input); !mismatch.empty()) out << "  note: " << mismatch << "\n";
  if (input.Kind == TFileKind::Plus3Dos) return PrintPlus3(out, input);
  if (input.Picture) return PrintPictureText(out, input);
  out << "  size: " << input.Size << " bytes\n";
  if (input.Tzx) PrintTzx(out, input);
  if (input.Snapshot) PrintSnapshot(out, input);
  if (input.Kind == TFileKind::Archive) PrintArchive(out, input);
}

}  // namespace tessel
