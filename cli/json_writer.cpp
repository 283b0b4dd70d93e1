#include "cli/json_writer.h"

#include <charconv>
#include <cstdio>

namespace tessel {

std::string JsonQuoted(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    auto c = uint8_t(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

void TJsonWriter::BeforeValue() {
  if (vAfterKey) {
    vAfterKey = false;
    return;
  }
  if (!vFirst.empty()) {
    if (!vFirst.back()) vText += ',';
    vFirst.back() = false;
  }
}

void TJsonWriter::BeginObject() {
  BeforeValue();
  vText += '{';
  vFirst.push_back(true);
}

void TJsonWriter::EndObject() {
  vText += '}';
  vFirst.pop_back();
}

void TJsonWriter::BeginArray() {
  BeforeValue();
  vText += '[';
  vFirst.push_back(true);
}

void TJsonWriter::EndArray() {
  vText += ']';
  vFirst.pop_back();
}

void TJsonWriter::Key(std::string_view name) {
  BeforeValue();
  vText += JsonQuoted(name);
  vText += ':';
  vAfterKey = true;
}

void TJsonWriter::String(std::string_view utf8) {
  BeforeValue();
  vText += JsonQuoted(utf8);
}

void TJsonWriter::Number(int64_t value) {
  BeforeValue();
  vText += std::to_string(value);
}

void TJsonWriter::Number(double value, int decimals) {
  BeforeValue();
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string text(buf, ec == std::errc() ? end : buf);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  vText += text.empty() ? "0" : text;
}

void TJsonWriter::Raw(std::string_view json) {
  BeforeValue();
  vText += json;
}

void TJsonWriter::Bool(bool value) {
  BeforeValue();
  vText += value ? "true" : "false";
}

}  // namespace tessel
