// info as JSON for TZX tapes, snapshots, +3DOS files and archives.
#include "cli/info_output.h"
#include "cli/text_encoding.h"
#include "formats/file_kind.h"
#include "tape/tzx_blocks.h"

namespace tessel {
namespace {

void WriteTzxBlock(TJsonWriter& w, const TInput& input, const TTzxBlock& block, std::size_t number) {
  const std::span<const uint8_t> body = std::span(input.Bytes).subspan(std::size_t(block.Offset) + 1, block.Length);
  w.BeginObject();
  w.Key("index"), w.Number(int64_t(number));
  w.Key("id"), w.Number(int64_t(block.Id));
  w.Key("type"), w.String(TzxBlockRule(block.Id).Name);
  w.Key("blockOffset"), w.Number(block.Offset);
  w.Key("blockLength"), w.Number(int64_t(block.Length));
  w.Key("description"), w.String(DescribeTzxBody(block.Id, body));
  if (block.Id == 0x32) {
    w.Key("archiveInfo"), w.BeginArray();
    for (const TTzxArchiveText& text : TzxArchiveInfo(body)) {
      w.BeginObject();
      w.Key("field"), w.String(text.Field);
      w.Key("text"), w.String(text.Text);
      w.EndObject();
    }
    w.EndArray();
  }
  if (block.DataBlock) WriteBlockFields(w, *input.Tzx->Tape.Blocks.At(std::size_t(block.DataBlock - 1)));
  w.EndObject();
}

void WriteTzx(TJsonWriter& w, const TInput& input) {
  const TZX& tzx = *input.Tzx;
  w.Key("version"), w.String(std::to_string(tzx.MajorVersion) + "." + (tzx.MinorVersion < 10 ? "0" : "") +
                             std::to_string(tzx.MinorVersion));
  w.Key("blocks"), w.BeginArray();
  for (std::size_t i = 0; i < tzx.Blocks.size(); ++i) WriteTzxBlock(w, input, tzx.Blocks[i], i + 1);
  w.EndArray();
  if (tzx.Damaged()) {
    w.Key("damage"), w.BeginObject();
    w.Key("offset"), w.Number(tzx.DamageOffset);
    w.Key("text"), w.String(tzx.Damage);
    w.EndObject();
  }
}

void WriteSnapshot(TJsonWriter& w, const TSnapshot& snap) {
  if (snap.Version) w.Key("version"), w.Number(int64_t(snap.Version));
  w.Key("machine"), w.String(snap.Machine);
  if (snap.Version >= 2) w.Key("hardwareMode"), w.Number(int64_t(snap.HardwareMode));
  if (snap.Is128K) w.Key("port7FFD"), w.Number(int64_t(snap.Port7FFD));
  if (snap.Notes.empty()) return;
  w.Key("notes"), w.BeginArray();
  for (const std::string& note : snap.Notes) w.String(note);
  w.EndArray();
}

void WriteArchive(TJsonWriter& w, const TInput& input) {
  w.Key("entries"), w.BeginArray();
  for (const TArchiveMember& m : input.Members) {
    w.BeginObject();
    w.Key("name"), w.String(FileNameToUtf8(m.Name));
    w.Key("size"), w.Number(int64_t(m.Size));
    if (m.Kind != TFileKind::None) w.Key("kind"), w.String(FileKindName(m.Kind));
    w.Key("screens"), w.Number(int64_t(m.Screens));
    if (!m.Problem.empty()) w.Key("problem"), w.String(FileNameToUtf8(m.Problem));
    w.EndObject();
  }
  w.EndArray();
}

void WriteScreens(TJsonWriter& w, const TInput& input) {
  w.Key("screens"), w.BeginArray();
  for (const TFoundScreen& screen : input.Screens) {
    w.BeginObject();
    w.Key(input.Tape() ? "block" : "screen"), w.Number(int64_t(screen.Number));
    w.Key("offset"), w.Number(int64_t(screen.FileOfs));
    if (const std::string label = ScreenLabel(input, screen); !label.empty())
      w.Key("label"), w.String(FileNameToUtf8(label));
    w.Key("name"), w.String(SpeccyNameText(screen.Name));
    w.EndObject();
  }
  w.EndArray();
}

void WritePlus3(TJsonWriter& w, const TInput& input) {
  const TPlus3Header& h = *input.Plus3;
  w.Key("header"), w.BeginObject();
  w.Key("issue"), w.Number(int64_t(h.Issue));
  w.Key("version"), w.Number(int64_t(h.Version));
  w.Key("fileLength"), w.Number(int64_t(h.FileLength));
  w.Key("type"), w.Number(int64_t(h.Type));
  w.Key("typeName"), w.String(HeaderTypeName(h.Type));
  w.Key("length"), w.Number(int64_t(h.DataLength));
  w.Key("p1"), w.Number(int64_t(h.Param1));
  w.Key("p2"), w.Number(int64_t(h.Param2));
  w.Key("checksum"), w.Number(int64_t(h.Checksum));
  w.EndObject();
  if (input.Screens.empty()) {
    w.Key("screen"), w.Bool(false);
    w.Key("reason"), w.String(input.NoScreen);
    return;
  }
  WriteScreenJson(w, ReportScreen(input.Screens.front().Data));
}

void WriteChosen(TJsonWriter& w, const TInput& input, int32_t block) {
  const TChosenScreen s = ChooseScreen(input, block);
  w.Key("kind"), w.String(input.Tape() ? "tape block" : KindNoun(input.Kind) + " screen");
  w.Key("block"), w.Number(int64_t(s.BlockIndex));
  for (const TFoundScreen& screen : input.Screens)
    if (screen.Number == s.BlockIndex)
      if (const std::string label = ScreenLabel(input, screen); !label.empty())
        w.Key("label"), w.String(FileNameToUtf8(label));
  w.Key("offset"), w.Number(int64_t(s.FileOfs));
  w.Key("name"), w.String(SpeccyNameText(s.Name));
  WriteScreenJson(w, ReportScreen(s.Data));
}

}  // namespace

void WriteFormatJson(TJsonWriter& w, const TInput& input, std::optional<int32_t> block) {
  if (block && input.Kind != TFileKind::Plus3Dos) return WriteChosen(w, input, *block);
  if (block) ChooseScreen(input, block);  // reports the misplaced --block
  w.Key("kind"), w.String(FileKindName(input.Kind));
  if (const std::string mismatch = KindMismatch(input); !mismatch.empty()) w.Key("note"), w.String(mismatch);
  if (input.Kind == TFileKind::Plus3Dos) return WritePlus3(w, input);
  if (input.Picture) return WritePictureJson(w, input);
  w.Key("size"), w.Number(int64_t(input.Size));
  if (input.Tzx) WriteTzx(w, input);
  if (input.Snapshot) WriteSnapshot(w, *input.Snapshot);
  if (input.Kind == TFileKind::Archive) WriteArchive(w, input);
  WriteScreens(w, input);
}

}  // namespace tessel
