#include "tape/tzx_blocks.h"

#include <algorithm>
#include <array>

#include "tape/byte_order.h"

namespace tessel {

namespace {

// Offsets and widths as the TZX 1.20 text gives them. The deprecated C64 blocks
// (16, 17), emulation info (34) and snapshot (40) are only walked past.
constexpr TTzxBlockRule Rules[] = {
    {0x10, "standard speed data", 4, 2, 2, 1, true},
    {0x11, "turbo speed data", 18, 15, 3, 1, true},
    {0x12, "pure tone", 4, 0, 0, 0, false},
    {0x13, "pulse sequence", 1, 0, 1, 2, false},
    {0x14, "pure data", 10, 7, 3, 1, true},
    {0x15, "direct recording", 8, 5, 3, 1, false},
    {0x16, "C64 ROM type data (deprecated)", 4, 0, 4, 1, false},
    {0x17, "C64 turbo tape data (deprecated)", 4, 0, 4, 1, false},
    {0x18, "CSW recording", 4, 0, 4, 1, false},
    {0x19, "generalized data", 4, 0, 4, 1, false},
    {0x20, "pause", 2, 0, 0, 0, false},
    {0x21, "group start", 1, 0, 1, 1, false},
    {0x22, "group end", 0, 0, 0, 0, false},
    {0x23, "jump to block", 2, 0, 0, 0, false},
    {0x24, "loop start", 2, 0, 0, 0, false},
    {0x25, "loop end", 0, 0, 0, 0, false},
    {0x26, "call sequence", 2, 0, 2, 2, false},
    {0x27, "return from sequence", 0, 0, 0, 0, false},
    {0x28, "select block", 2, 0, 2, 1, false},
    {0x2A, "stop the tape if in 48K mode", 4, 0, 4, 1, false},
    {0x2B, "set signal level", 4, 0, 4, 1, false},
    {0x30, "text description", 1, 0, 1, 1, false},
    {0x31, "message", 2, 1, 1, 1, false},
    {0x32, "archive info", 2, 0, 2, 1, false},
    {0x33, "hardware type", 1, 0, 1, 3, false},
    {0x34, "emulation info (deprecated)", 8, 0, 0, 0, false},
    // The identifier is CHAR[0x10]: the text's sizes are hexadecimal, so the
    // length DWORD stands at 0x10 and the custom data at 0x14.
    {0x35, "custom info", 20, 16, 4, 1, false},
    {0x40, "snapshot (deprecated)", 4, 1, 3, 1, false},
    {0x5A, "glue", 9, 0, 0, 0, false},
};

constexpr TTzxBlockRule Unknown = {0x00, "unknown", 4, 0, 4, 1, false};

uint32_t ReadCount(const uint8_t* p, uint8_t width) {
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return ReadLE16(p);
    case 3:
      return ReadLE24(p);
    default:
      return ReadLE32(p);
  }
}

// Tape texts are Latin-1; a carriage return separates the lines of one text.
std::string TapeText(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t c : bytes) {
    if (c == 0x0D)
      text += " / ";
    else
      AppendLatin1(text, c);
  }
  return text;
}

std::string Quoted(std::span<const uint8_t> bytes) { return "\"" + TapeText(bytes) + "\""; }

// The counted text of a block whose length byte stands at `at`, cut at the body's end.
std::span<const uint8_t> CountedText(std::span<const uint8_t> body, std::size_t at) {
  if (body.size() <= at) return {};
  const std::size_t n = std::min<std::size_t>(body[at], body.size() - at - 1);
  return body.subspan(at + 1, n);
}

std::string ArchiveField(uint8_t id) {
  static constexpr std::array<std::string_view, 9> Fields = {"title", "publisher", "author",     "year",  "language",
                                                             "type",  "price",     "protection", "origin"};
  if (id < Fields.size()) return std::string(Fields[id]);
  if (id == 0xFF) return "comment";
  return "field " + std::to_string(id);
}

std::string Plural(uint64_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

std::string DescribeArchiveInfo(std::span<const uint8_t> body) {
  std::string text;
  for (const TTzxArchiveText& entry : TzxArchiveInfo(body)) {
    if (!text.empty()) text += ", ";
    text += entry.Field + " \"" + entry.Text + "\"";
  }
  return text;
}

// Identifiers are padded with spaces to their 16 bytes ("POKEs           ").
std::string DescribeCustomInfo(std::span<const uint8_t> body) {
  constexpr std::size_t IdSize = 16;
  if (body.size() < IdSize + 4) return "";
  std::span<const uint8_t> id = body.first(IdSize);
  while (!id.empty() && (id.back() == ' ' || id.back() == 0)) id = id.first(id.size() - 1);
  return Quoted(id) + ", " + Plural(ReadLE32(body.data() + IdSize), "byte");
}

}  // namespace

const TTzxBlockRule& TzxBlockRule(uint8_t id) {
  for (const TTzxBlockRule& rule : Rules)
    if (rule.Id == id) return rule;
  return Unknown;
}

bool IsKnownTzxBlock(uint8_t id) { return &TzxBlockRule(id) != &Unknown; }

std::optional<uint64_t> TzxBodyLength(const TTzxBlockRule& rule, std::span<const uint8_t> available) {
  if (available.size() < rule.Fixed) return std::nullopt;
  if (rule.CountWidth == 0) return rule.Fixed;
  return rule.Fixed + uint64_t(rule.Unit) * ReadCount(available.data() + rule.CountAt, rule.CountWidth);
}

std::vector<TTzxArchiveText> TzxArchiveInfo(std::span<const uint8_t> body) {
  std::vector<TTzxArchiveText> texts;
  if (body.size() < 3) return texts;
  std::size_t at = 3;
  // Trust neither the count nor the text lengths: stop where the body ends.
  for (unsigned i = 0; i < body[2] && at + 2 <= body.size(); ++i) {
    const uint8_t field = body[at];
    const std::span<const uint8_t> text = CountedText(body, at + 1);
    texts.push_back({ArchiveField(field), TapeText(text)});
    at += 2 + text.size();
  }
  return texts;
}

std::string DescribeTzxBody(uint8_t id, std::span<const uint8_t> body) {
  const auto word = [&](std::size_t at) { return at + 2 <= body.size() ? ReadLE16(body.data() + at) : 0u; };
  switch (id) {
    case 0x10:
      return "pause " + std::to_string(word(0)) + " ms";
    case 0x11:
      return "pause " + std::to_string(word(13)) + " ms";
    case 0x14:
      return "pause " + std::to_string(word(5)) + " ms";
    case 0x12:
      return Plural(word(2), "pulse") + " of " + std::to_string(word(0)) + " T-states";
    case 0x13:
      return body.empty() ? "" : Plural(body[0], "pulse");
    case 0x20:
      return word(0) == 0 ? "stop the tape" : std::to_string(word(0)) + " ms";
    case 0x21:
      return Quoted(CountedText(body, 0));
    case 0x23:
      return "by " + std::to_string(int16_t(word(0))) + " blocks";
    case 0x24:
      return Plural(word(0), "repetition");
    case 0x26:
      return Plural(word(0), "call");
    case 0x28:
      return body.size() < 3 ? "" : Plural(body[2], "choice");
    case 0x2B:
      return body.size() < 5 ? "" : body[4] ? "level high" : "level low";
    case 0x30:
      return Quoted(CountedText(body, 0));
    case 0x31:
      return body.empty() ? "" : Quoted(CountedText(body, 1)) + " for " + std::to_string(body[0]) + " s";
    case 0x32:
      return DescribeArchiveInfo(body);
    case 0x33:
      return body.empty() ? "" : Plural(body[0], "machine");
    case 0x35:
      return DescribeCustomInfo(body);
    default:
      return IsKnownTzxBlock(id) ? "" : Plural(body.size(), "byte") + " skipped";
  }
}

}  // namespace tessel
