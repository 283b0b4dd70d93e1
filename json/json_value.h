#pragma once
// The document's own value tree. A number keeps the text it was written with
// ("1.50" stays "1.50"), so nothing is lost between reading and writing, and
// a string and a number stay apart although both are text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

enum class TJSONKind : uint8_t { Object, Array, String, Number, True, False, Null };

struct TJSONMember;

class TJSONValue {
 public:
  explicit TJSONValue(TJSONKind kind, std::string text = {});
  // Frees the children without recursion: a tree may be nested 100,000 deep.
  ~TJSONValue();
  TJSONValue(const TJSONValue&) = delete;
  TJSONValue& operator=(const TJSONValue&) = delete;

  TJSONKind Kind;
  std::string Text;                                // a string's UTF-8 or a number's text
  std::vector<TJSONMember> Members;                // an object's pairs in order
  std::vector<std::unique_ptr<TJSONValue>> Items;  // an array's items in order

  bool IsObject() const { return Kind == TJSONKind::Object; }
  bool IsArray() const { return Kind == TJSONKind::Array; }

  // The value of the first pair whose name is Name exactly; null for none or
  // for a value that is not an object.
  TJSONValue* Find(std::string_view name) const;

  // Appends a pair to an object or an item to an array; the new value.
  TJSONValue& Append(std::string name, std::unique_ptr<TJSONValue> value);
  TJSONValue& Append(std::unique_ptr<TJSONValue> value);
};

struct TJSONMember {
  std::string Name;
  std::unique_ptr<TJSONValue> Value;
};

std::unique_ptr<TJSONValue> MakeJSONValue(TJSONKind kind, std::string text = {});

}  // namespace tessel
