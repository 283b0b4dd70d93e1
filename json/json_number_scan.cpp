#include "json/json_number_scan.h"

#include <cstddef>

namespace tessel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool OpensValue(char c) { return IsSpace(c) || c == '[' || c == ',' || c == ':'; }
bool ClosesValue(char c) { return IsSpace(c) || c == ']' || c == '}' || c == ','; }

size_t SkipDigits(const std::string& text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// The end of the number token at Pos (-?(0|[1-9]d*)(.d+)?([eE][+-]?d+)?), or
// Pos when none starts there.
size_t NumberEnd(const std::string& text, size_t pos) {
  const size_t start = pos;
  if (pos < text.size() && text[pos] == '-') ++pos;
  if (pos >= text.size() || !IsDigit(text[pos])) return start;
  pos = text[pos] == '0' ? pos + 1 : SkipDigits(text, pos);
  if (pos + 1 < text.size() && text[pos] == '.' && IsDigit(text[pos + 1])) pos = SkipDigits(text, pos + 1);
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    size_t exp = pos + 1;
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
    if (exp < text.size() && IsDigit(text[exp])) pos = SkipDigits(text, exp);
  }
  return pos;
}

size_t StringEnd(const std::string& text, size_t pos) {
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '\\')
      ++pos;
    else if (text[pos] == '"')
      return pos + 1;
  }
  return text.size();
}

}  // namespace

TNumberlessText ReplaceNumbers(const std::string& text) {
  TNumberlessText result;
  result.Text.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') {
      const size_t end = StringEnd(text, pos);
      result.Text.append(text, pos, end - pos);
      pos = end;
      continue;
    }
    const size_t end = (c == '-' || IsDigit(c)) ? NumberEnd(text, pos) : pos;
    const bool delimited =
        end > pos && (pos == 0 || OpensValue(text[pos - 1])) && (end == text.size() || ClosesValue(text[end]));
    if (delimited) {
      result.Numbers.push_back(text.substr(pos, end - pos));
      result.Text += '0';
      pos = end;
    } else {
      result.Text += c;
      ++pos;
    }
  }
  return result;
}

}  // namespace tessel
