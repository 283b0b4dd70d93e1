// The builders of TJSONElement: Add… appends a pair to the element's object.
#include <string>

#include "foundation/text_funcs.h"
#include "json/json_array.h"
#include "json/json_base64.h"
#include "json/json_dates.h"
#include "json/json_document.h"
#include "json/json_element.h"
#include "json/json_errors.h"
#include "json/json_numbers.h"
#include "json/json_time_zone.h"

namespace tessel {

namespace {

std::unique_ptr<TJSONValue> Number(std::string text) { return MakeJSONValue(TJSONKind::Number, std::move(text)); }

std::unique_ptr<TJSONValue> FloatNumber(double value) { return Number(FloatToJSONText(value)); }

// An array of numbers read from texts with "." or "," as the decimal separator.
std::unique_ptr<TJSONValue> NumbersFromTexts(const std::vector<std::string>& values) {
  auto array = MakeJSONValue(TJSONKind::Array);
  for (const std::string& text : values) {
    double value = 0;
    if (!TextToFloat(text, value))
      throw EJSONConvertError(QuotedForMessage(text) + " is not a valid floating point value");
    array->Append(FloatNumber(value));
  }
  return array;
}

template <class T, class TMake>
std::unique_ptr<TJSONValue> ArrayOf(const std::vector<T>& values, TMake make) {
  auto array = MakeJSONValue(TJSONKind::Array);
  for (const T& value : values) array->Append(make(value));
  return array;
}

}  // namespace

TJSONValue& TJSONElement::AppendPair(const std::string& name, std::unique_ptr<TJSONValue> value) {
  CheckWritable();
  return JV->Append(name, std::move(value));
}

TJSONElement& TJSONElement::AddString(const std::string& name, const std::string& value) {
  AppendPair(name, MakeJSONValue(TJSONKind::String, value));
  return *this;
}

TJSONElement& TJSONElement::AddInt(const std::string& name, int32_t value) { return AddFloat(name, double(value)); }

// Stored as a double, as every added integer is: past 2^53 the last digits go.
TJSONElement& TJSONElement::AddInt64(const std::string& name, int64_t value) { return AddFloat(name, double(value)); }

TJSONElement& TJSONElement::AddFloat(const std::string& name, double value) {
  auto number = FloatNumber(value);
  AppendPair(name, std::move(number));
  return *this;
}

TJSONElement& TJSONElement::AddWord(const std::string& name, uint32_t value) {
  AppendPair(name, Number(std::to_string(value)));
  return *this;
}

TJSONElement& TJSONElement::AddBool(const std::string& name, bool value) {
  AppendPair(name, MakeJSONValue(value ? TJSONKind::True : TJSONKind::False));
  return *this;
}

void TJSONElement::AddNull(const std::string& name) { AppendPair(name, MakeJSONValue(TJSONKind::Null)); }

TJSONElement& TJSONElement::AddDateTime(const std::string& name, TDateTime value, bool isUTC) {
  CheckWritable();
  const TTimeZone& zone = isUTC ? static_cast<const TTimeZone&>(TTimeZoneUTC::Shared()) : TLocalTimeZone::Shared();
  return AddString(name, DateTimeToISO8601(value, zone));
}

TJSONElement& TJSONElement::AddBytes(const std::string& name, std::span<const uint8_t> data) {
  return AddString(name, EncodeBase64(data));
}

TJSONElement& TJSONElement::AddElement(const std::string& name) {
  TJSONValue& object = AppendPair(name, MakeJSONValue(TJSONKind::Object));
  const std::string key = name.empty() ? GeneratedNamePrefix + std::to_string(SubElements.Count()) : name;
  TJSONElement& child = SubElements.Add(key, std::make_unique<TJSONElement>(Root, name, &object));
  if (Root) Root->vWriteOnly = true;
  return child;
}

TJSONArray& TJSONElement::AppendArray(const std::string& name, std::unique_ptr<TJSONValue> array) {
  TJSONValue& added = AppendPair(name, std::move(array));
  Arrays.push_back(std::make_unique<TJSONArray>(Root, name, &added));
  if (Root) Root->vWriteOnly = true;
  return *Arrays.back();
}

TJSONArray& TJSONElement::AddArray(const std::string& name) {
  return AppendArray(name, MakeJSONValue(TJSONKind::Array));
}

TJSONArray& TJSONElement::AddArray(const std::string& name, const std::vector<std::string>& values) {
  return AppendArray(name, ArrayOf(values, [](const std::string& v) { return MakeJSONValue(TJSONKind::String, v); }));
}

TJSONArray& TJSONElement::AddArray(const std::string& name, const std::vector<uint32_t>& values) {
  return AppendArray(name, ArrayOf(values, [](uint32_t v) { return Number(std::to_string(v)); }));
}

TJSONArray& TJSONElement::AddArray(const std::string& name, const std::vector<int32_t>& values) {
  return AppendArray(name, ArrayOf(values, [](int32_t v) { return Number(std::to_string(v)); }));
}

TJSONArray& TJSONElement::AddArray(const std::string& name, const std::vector<double>& values) {
  return AppendArray(name, ArrayOf(values, [](double v) { return FloatNumber(v); }));
}

// The list builders skip the writability check: only a value that is no
// object, which cannot take a pair at all, is refused.
TJSONElement& TJSONElement::AddStringArray(const std::string& name, const std::vector<std::string>& values) {
  auto array = ArrayOf(values, [](const std::string& v) { return MakeJSONValue(TJSONKind::String, v); });
  EnsureValue();
  if (!JV->IsObject()) throw EJSONException("JSON instance is not writable!");
  JV->Append(name, std::move(array));
  return *this;
}

TJSONElement& TJSONElement::AddIntegerArray(const std::string& name, const std::vector<std::string>& values) {
  return AddFloatArray(name, values);
}

TJSONElement& TJSONElement::AddFloatArray(const std::string& name, const std::vector<std::string>& values) {
  auto array = NumbersFromTexts(values);
  EnsureValue();
  if (!JV->IsObject()) throw EJSONException("JSON instance is not writable!");
  JV->Append(name, std::move(array));
  return *this;
}

}  // namespace tessel
