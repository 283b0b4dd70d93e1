#include "json/json_reader.h"

// RapidJSON 1.1.0's internal stack adds offsets to its null pointer before the
// first allocation (harmless, fixed upstream); keep the sanitizers of the fuzz
// builds quiet about it, and only about it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <cstring>
#include <utility>
#include <vector>

#include "json/json_number_scan.h"

namespace tessel {

namespace {

// Iterative parsing keeps deep nesting off the call stack; numbers arrive as
// their text; invalid UTF-8 is refused. Text after the value is refused too.
constexpr unsigned ParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;

// Builds the tree from the reader's events with its own stack of open
// containers, so no call nests as deep as the document.
class TTreeBuilder {
 public:
  explicit TTreeBuilder(const std::vector<std::string>* numbers = nullptr) : vNumbers(numbers) {}

  bool Null() { return Add(MakeJSONValue(TJSONKind::Null)); }
  bool Bool(bool b) { return Add(MakeJSONValue(b ? TJSONKind::True : TJSONKind::False)); }
  // Numbers come through RawNumber only; these never fire under ParseFlags.
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    if (!vNumbers) return Add(MakeJSONValue(TJSONKind::Number, std::string(text, length)));
    if (vNextNumber >= vNumbers->size()) return false;
    return Add(MakeJSONValue(TJSONKind::Number, (*vNumbers)[vNextNumber++]));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return Add(MakeJSONValue(TJSONKind::String, std::string(text, length)));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    vKey.assign(text, length);
    return true;
  }
  bool StartObject() { return Add(MakeJSONValue(TJSONKind::Object)); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Add(MakeJSONValue(TJSONKind::Array)); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  std::unique_ptr<TJSONValue> Root;

 private:
  bool Add(std::unique_ptr<TJSONValue> value) {
    TJSONValue* added = value.get();
    if (vOpen.empty()) {
      if (Root) return false;
      Root = std::move(value);
    } else if (vOpen.back()->IsObject()) {
      vOpen.back()->Append(std::move(vKey), std::move(value));
      vKey.clear();
    } else {
      vOpen.back()->Append(std::move(value));
    }
    if (added->IsObject() || added->IsArray()) vOpen.push_back(added);
    return true;
  }
  bool Close() {
    if (vOpen.empty()) return false;
    vOpen.pop_back();
    return true;
  }

  const std::vector<std::string>* vNumbers;
  size_t vNextNumber = 0;
  std::vector<TJSONValue*> vOpen;
  std::string vKey;
};

rapidjson::ParseResult Parse(const std::string& text, TTreeBuilder& builder) {
  rapidjson::Reader reader;
  rapidjson::StringStream input(text.c_str());
  return reader.Parse<ParseFlags>(input, builder);
}

// The value of a text that starts with "[" or "{" and holds no NUL byte, or
// null.
std::unique_ptr<TJSONValue> ParseValue(std::string text) {
  // RapidJSON's UTF-8 check reads up to three bytes past a sequence that the
  // end of the text cuts short: the text ends in four NULs rather than one.
  text.append(4, '\0');
  TTreeBuilder builder;
  const rapidjson::ParseResult result = Parse(text, builder);
  if (result) return std::move(builder.Root);
  if (result.Code() != rapidjson::kParseErrorNumberTooBig) return nullptr;

  const TNumberlessText numberless = ReplaceNumbers(text);  // the NULs at the end stay
  TTreeBuilder retry(&numberless.Numbers);
  if (!Parse(numberless.Text, retry)) return nullptr;
  return std::move(retry.Root);
}

}  // namespace

std::unique_ptr<TJSONValue> ParseJSONDocument(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= 32) ++first;
  if (first == text.size() || (text[first] != '[' && text[first] != '{')) return nullptr;
  // A raw NUL is never valid JSON, and the reader takes one for the end.
  if (std::memchr(text.data(), 0, text.size())) return nullptr;

  std::unique_ptr<TJSONValue> value = ParseValue(text.substr(first));
  if (!value || value->IsObject()) return value;
  auto document = MakeJSONValue(TJSONKind::Object);
  document->Append(std::string(), std::move(value));
  return document;
}

}  // namespace tessel
