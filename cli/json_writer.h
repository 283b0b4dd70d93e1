#pragma once
// A small writer for one JSON document: commas, escaping and locale-free numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class TJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view name);
  void String(std::string_view utf8);  // must be UTF-8; control characters are escaped
  void Number(int64_t value);
  // Fixed-point with `decimals` digits, trailing zeros dropped; always "." whatever the locale.
  void Number(double value, int decimals);
  void Bool(bool value);
  void Raw(std::string_view json);  // a complete value written by another writer
  const std::string& Text() const { return vText; }

 private:
  void BeforeValue();
  std::string vText;
  std::vector<bool> vFirst;  // per open container: nothing written into it yet
  bool vAfterKey = false;
};

std::string JsonQuoted(std::string_view utf8);

}  // namespace tessel
