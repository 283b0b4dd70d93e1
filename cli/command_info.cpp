#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/json_writer.h"
#include "cli/screen_report.h"
#include "cli/text_encoding.h"
#include "screen/display_modes.h"

namespace tessel {
namespace {

std::string_view HeaderTypeName(uint8_t type) {
  switch (type) {
    case 0: return "program";
    case 1: return "number array";
    case 2: return "character array";
    case 3: return "code";
    default: return "unknown";
  }
}

std::string Hex(uint8_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", unsigned(value));
  return buf;
}

std::string Quoted(std::span<const uint8_t> latin1) { return "\"" + PrintableText(Latin1ToUtf8(latin1)) + "\""; }
std::string Quoted(const TSpeccyName& name) { return Quoted(std::span<const uint8_t>(name)); }

std::span<const uint8_t> HeaderNameBytes(const TTAPBlock& block) {
  return std::span<const uint8_t>(block.Data()).subspan(1, 10);
}

bool IsHeader(const TTAPBlock& block) { return dynamic_cast<const THeaderBlock*>(&block) != nullptr; }

// ---- text ----

void PrintScreenText(std::ostream& out, const TScreenReport& r) {
  out << "  size: " << r.Size << " bytes\n  screen: " << (r.IsScreen ? "yes" : "no") << "\n";
  if (!r.IsScreen) return;
  out << "  flash: " << (r.UsesFlash ? "yes" : "no") << "\n";
  const char separator = UserDecimalSeparator();
  for (const auto& m : r.Modes)
    out << "  mode " << m.Mode << " " << ModeName(m.Mode) << ": " << BitCountLine(m.SetBits, separator) << "\n";
}

void PrintBlockText(std::ostream& out, const TTAPBlock& b, int32_t index) {
  out << "  block " << index << ": offset " << b.Offset() << ", flag " << int(b.vBlockType) << ", "
            << b.Data().size() << " data bytes, checksum " << Hex(b.ParityByte);
  if (IsHeader(b)) {
    const auto& h = static_cast<const THeaderBlock&>(b);
    out << ", header type " << int(h.BlockType()) << " (" << HeaderTypeName(h.BlockType()) << ") "
              << Quoted(HeaderNameBytes(b)) << ", length " << h.Length() << ", P1 " << h.P1() << ", P2 " << h.P2();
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

void PrintText(std::ostream& out, const TInput& input, std::optional<int32_t> block) {
  out << input.Path << "\n";
  if (input.Kind == TInputKind::ScreenFile) {
    if (block) ChooseScreen(input, block);  // reports the misplaced --block
    out << "  kind: screen file\n";
    PrintScreenText(out, ReportScreen(input.Bytes));
  } else if (!block) {
    PrintTapeText(out, input);
  } else {
    TChosenScreen s = ChooseScreen(input, block);
    out << "  kind: tape block " << s.BlockIndex << "\n  offset: " << s.FileOfs << "\n  name: "
              << Quoted(s.Name) << "\n";
    PrintScreenText(out, ReportScreen(s.Data));
  }
}

// ---- JSON ----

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

void WriteBlockJson(TJsonWriter& w, const TTAPBlock& b, int32_t index) {
  w.BeginObject();
  w.Key("index"), w.Number(int64_t(index));
  w.Key("offset"), w.Number(b.Offset());
  w.Key("flag"), w.Number(int64_t(b.vBlockType));
  w.Key("length"), w.Number(int64_t(b.Data().size()));
  w.Key("checksum"), w.Number(int64_t(b.ParityByte));
  if (IsHeader(b)) {
    const auto& h = static_cast<const THeaderBlock&>(b);
    w.Key("header"), w.BeginObject();
    w.Key("type"), w.Number(int64_t(h.BlockType()));
    w.Key("typeName"), w.String(HeaderTypeName(h.BlockType()));
    w.Key("name"), w.String(Latin1ToUtf8(HeaderNameBytes(b)));
    w.Key("length"), w.Number(int64_t(h.Length()));
    w.Key("p1"), w.Number(int64_t(h.P1()));
    w.Key("p2"), w.Number(int64_t(h.P2()));
    w.EndObject();
  }
  w.EndObject();
}

void WriteTapeJson(TJsonWriter& w, const TInput& input) {
  const TAP& tape = *input.Tape;
  w.Key("size"), w.Number(int64_t(input.Bytes.size()));
  w.Key("blocks"), w.BeginArray();
  for (int32_t i = 1; i <= tape.HIGH(); ++i) WriteBlockJson(w, *tape.GetBlock(i), i);
  w.EndArray();
  w.Key("screens"), w.BeginArray();
  for (int32_t i = 1; i <= tape.HIGH(); ++i) {
    const TTAPBlock& b = *tape.GetBlock(i);
    if (!IsScreenBlock(b)) continue;
    w.BeginObject();
    w.Key("block"), w.Number(int64_t(i));
    w.Key("offset"), w.Number(b.Offset());
    w.Key("name"), w.String(SpeccyNameText(TapeNameFor(tape, b)));
    w.EndObject();
  }
  w.EndArray();
}

// Builds the whole object first, so a failing file leaves no half-written object behind.
void WriteJson(TJsonWriter& w, const TInput& input, std::optional<int32_t> block) {
  TJsonWriter one;
  one.BeginObject();
  one.Key("file"), one.String(FileNameToUtf8(input.Path));
  if (input.Kind == TInputKind::ScreenFile) {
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

}  // namespace

char UserDecimalSeparator() {
  const char* point = std::localeconv()->decimal_point;
  return point && std::strlen(point) == 1 ? point[0] : '.';
}

int RunInfo(const TOptions& options) {
  TJsonWriter json;
  json.BeginArray();
  int result = 0;
  for (const std::string& file : options.Files) {
    try {
      TInput input = LoadInput(file);
      if (options.Json) WriteJson(json, input, options.Block);
      else {
        // Whole reports only: a file that fails half-way prints nothing on standard output.
        std::ostringstream text;
        PrintText(text, input, options.Block);
        std::cout << text.str();
      }
    } catch (const ECommandError& e) {
      std::cerr << "tessel-cli: " << e.what() << "\n";
      if (options.Json) {
        json.BeginObject();
        json.Key("file"), json.String(FileNameToUtf8(file));
        json.Key("error"), json.String(FileNameToUtf8(e.what()));
        json.EndObject();
      }
      result = 1;
    }
  }
  json.EndArray();
  if (options.Json) std::cout << json.Text() << "\n";
  return result;
}

}  // namespace tessel
