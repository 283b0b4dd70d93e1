#include "json/json_writer.h"

#include <vector>

#include "json/json_encoding.h"

namespace tessel {

namespace {

void AppendEscape(std::string& out, char32_t unit) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(unit >> shift) & 0xF];
}

// Writes a scalar whole, or the opening bracket of a container; true for a
// container, whose contents follow.
bool AppendOpening(std::string& out, const TJSONValue& value) {
  switch (value.Kind) {
    case TJSONKind::Object:
      out += '{';
      return true;
    case TJSONKind::Array:
      out += '[';
      return true;
    case TJSONKind::String:
      AppendJSONString(out, value.Text);
      return false;
    case TJSONKind::Number:
      out += value.Text;
      return false;
    case TJSONKind::True:
      out += "true";
      return false;
    case TJSONKind::False:
      out += "false";
      return false;
    case TJSONKind::Null:
      out += "null";
      return false;
  }
  return false;
}

}  // namespace

void AppendJSONString(std::string& out, const std::string& text) {
  out += '"';
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = NextCodePoint(text, pos);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += char(cp);
    } else if (cp < 32 || (cp > 127 && cp < 0x10000)) {
      AppendEscape(out, cp);
    } else if (cp >= 0x10000) {
      AppendEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += char(cp);
    }
  }
  out += '"';
}

std::string WriteJSON(const TJSONValue& value) {
  struct TFrame {
    const TJSONValue* Value;
    size_t Next;
  };
  std::string out;
  std::vector<TFrame> open;
  if (AppendOpening(out, value)) open.push_back({&value, 0});
  while (!open.empty()) {
    const TJSONValue& container = *open.back().Value;
    const size_t next = open.back().Next;
    const size_t count = container.IsObject() ? container.Members.size() : container.Items.size();
    if (next == count) {
      out += container.IsObject() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (next > 0) out += ',';
    ++open.back().Next;
    const TJSONValue* child = nullptr;
    if (container.IsObject()) {
      AppendJSONString(out, container.Members[next].Name);
      out += ':';
      child = container.Members[next].Value.get();
    } else {
      child = container.Items[next].get();
    }
    if (AppendOpening(out, *child)) open.push_back({child, 0});
  }
  return out;
}

}  // namespace tessel
