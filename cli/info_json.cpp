#include "cli/info_output.h"
#include "cli/screen_report.h"
#include "cli/text_encoding.h"
#include "formats/tape_damage.h"
#include "screen/display_modes.h"

namespace tessel {

void WriteScreenJson(TJsonWriter& w, const TScreenReport& r) {
  w.Key("size"), w.Number(int64_t(r.Size));
  w.Key("screen"), w.Bool(r.IsScreen);
  if (!r.IsScreen) return;
  w.Key("flash"), w.Bool(r.UsesFlash);
  w.Key("modes"), w.BeginArray();
  for (const auto& m : r.Modes) {
    w.BeginObject();
    w.Key("mode"), w.Number(int64_t(m.Mode));
    w.Key("name"), w.String(ModeName(m.Mode));
    w.Key("setBits"), w.Number(int64_t(m.SetBits));
    w.Key("percent"), w.Number(m.Percent, 2);
    w.Key("loadingTimeMs"), w.Number(int64_t(m.LoadingTimeMs));
    w.Key("line"), w.String(BitCountLine(m.SetBits, '.'));
    w.EndObject();
  }
  w.EndArray();
}

void WriteBlockFields(TJsonWriter& w, const TTAPBlock& b) {
  w.Key("offset"), w.Number(b.Offset());
  w.Key("flag"), w.Number(int64_t(b.vBlockType));
  w.Key("length"), w.Number(int64_t(b.Data().size()));
  w.Key("checksum"), w.Number(int64_t(b.ParityByte));
  if (IsHeader(b)) {
    const auto& h = static_cast<const THeaderBlock&>(b);
    w.Key("header"), w.BeginObject();
    w.Key("type"), w.Number(int64_t(h.BlockType()));
    w.Key("typeName"), w.String(HeaderTypeName(h.BlockType()));
    w.Key("name"), w.String(h.Name());
    w.Key("length"), w.Number(int64_t(h.Length()));
    w.Key("p1"), w.Number(int64_t(h.P1()));
    w.Key("p2"), w.Number(int64_t(h.P2()));
    w.EndObject();
  }
}

namespace {

void WriteBlockJson(TJsonWriter& w, const TTAPBlock& b, int32_t index) {
  w.BeginObject();
  w.Key("index"), w.Number(int64_t(index));
  WriteBlockFields(w, b);
  w.EndObject();
}

void WriteTapeJson(TJsonWriter& w, const TInput& input) {
  const TAP& tape = *input.Tape();
  w.Key("size"), w.Number(int64_t(input.Bytes.size()));
  w.Key("blocks"), w.BeginArray();
  // A walk, not GetBlock: a block asked for by number is kept as long as the tape.
  for (auto b = tape.Blocks.begin(); b != tape.Blocks.end(); ++b) WriteBlockJson(w, *b, int32_t(b.Index() + 1));
  w.EndArray();
  w.Key("screens"), w.BeginArray();
  for (const TFoundScreen& s : input.Screens) {
    w.BeginObject();
    w.Key("block"), w.Number(int64_t(s.Number));
    w.Key("offset"), w.Number(s.Block->Offset());
    w.Key("name"), w.String(SpeccyNameText(s.Name));
    w.EndObject();
  }
  w.EndArray();
  // The window warns of the same damage in the same words.
  if (tape.CutShortAt >= 0) w.Key("damaged"), w.String(CutShortText(tape));
}

}  // namespace

// Builds the whole object first, so a failing file leaves no half-written object behind.
void WriteInfoJson(TJsonWriter& w, const TInput& input, std::optional<int32_t> block) {
  TJsonWriter one;
  one.BeginObject();
  one.Key("file"), one.String(FileNameToUtf8(input.Path));
  // Read as Latin-1, a name that is no UTF-8 no longer names the file; its
  // bytes in hex do.
  if (!IsValidUtf8(input.Path)) one.Key("file_bytes"), one.String(HexBytes(input.Path));
  if (input.Kind != TFileKind::ScreenFile && input.Kind != TFileKind::Tap) {
    WriteFormatJson(one, input, block);
  } else if (input.Kind == TFileKind::ScreenFile) {
    if (block) ChooseScreen(input, block);
    one.Key("kind"), one.String("screen file");
    WriteScreenJson(one, ReportScreen(input.Bytes));
  } else if (!block) {
    one.Key("kind"), one.String("tape");
    WriteTapeJson(one, input);
  } else {
    TChosenScreen s = ChooseScreen(input, block);
    one.Key("kind"), one.String("tape block");
    one.Key("block"), one.Number(int64_t(s.BlockIndex));
    one.Key("offset"), one.Number(int64_t(s.FileOfs));
    one.Key("name"), one.String(SpeccyNameText(s.Name));
    WriteScreenJson(one, ReportScreen(s.Data));
  }
  one.EndObject();
  w.Raw(one.Text());
}

}  // namespace tessel
