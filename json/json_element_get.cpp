// The typed lookups of TJSONElement: TryGet…, Get… and Get…Def.
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/text_funcs.h"
#include "json/json_array.h"
#include "json/json_base64.h"
#include "json/json_dates.h"
#include "json/json_element.h"
#include "json/json_errors.h"
#include "json/json_numbers.h"

namespace tessel {

namespace {

// A string member read as a whole number, or a number member converted from
// its text, in Low..High. A number whose text is no whole number raises.
bool WholeNumberIn(const TJSONValue& value, int64_t low, int64_t high, int64_t& result) {
  int64_t number = 0;
  if (value.Kind == TJSONKind::String) {
    if (!TryTextToInt64(value.Text, number)) return false;
  } else if (value.Kind == TJSONKind::Number) {
    number = NumberTextToInt64(value.Text);
  } else {
    return false;
  }
  if (number < low || number > high) return false;
  result = number;
  return true;
}

// A string read as an integer, or a number without a fraction rounded, in Low..High.
bool IntegerOf(const TJSONValue& value, int64_t low, int64_t high, int64_t& result) {
  int64_t number = 0;
  double d = 0;
  if (value.Kind == TJSONKind::String) {
    if (!TryTextToInt64(value.Text, number)) return false;
  } else if (value.Kind == TJSONKind::Number && TryNumberTextToDouble(value.Text, d) && d == std::trunc(d) &&
             std::fabs(d) < 9e18) {
    number = std::llround(d);
  } else {
    return false;
  }
  if (number < low || number > high) return false;
  result = number;
  return true;
}

double WholeDays(TDateTime value) { return std::trunc(value); }
double DayFraction(TDateTime value) { return std::fabs(value - std::trunc(value)); }

}  // namespace

bool TJSONElement::TryGetString(const std::string& name, std::string& value) {
  value.clear();
  CheckReadable();
  const TJSONValue* found = JV->Find(name);
  if (!found || (found->Kind != TJSONKind::String && found->Kind != TJSONKind::Number)) return false;
  value = found->Text;
  return true;
}

bool TJSONElement::TryGetWord(const std::string& name, uint32_t& value) {
  value = 0;
  CheckReadable();
  TJSONElement* element = nullptr;
  int64_t number = 0;
  if (!TryGetElement(name, element) || !WholeNumberIn(*element->JV, 0, UINT32_MAX, number)) return false;
  value = uint32_t(number);
  return true;
}

bool TJSONElement::TryGetInt(const std::string& name, int32_t& value) {
  value = 0;
  CheckReadable();
  TJSONElement* element = nullptr;
  int64_t number = 0;
  if (!TryGetElement(name, element) || !WholeNumberIn(*element->JV, INT32_MIN, INT32_MAX, number)) return false;
  value = int32_t(number);
  return true;
}

bool TJSONElement::TryGetBool(const std::string& name, bool& value) {
  value = false;
  CheckReadable();
  const TJSONValue* found = JV->Find(name);
  if (!found || (found->Kind != TJSONKind::True && found->Kind != TJSONKind::False)) return false;
  value = found->Kind == TJSONKind::True;
  return true;
}

bool TJSONElement::TryGetFloat(const std::string& name, double& value) {
  value = 0;
  CheckReadable();
  TJSONElement* element = nullptr;
  if (!TryGetElement(name, element)) return false;
  const TJSONValue& found = *element->JV;
  bool read = false;
  if (found.Kind == TJSONKind::String)
    read = TextToFloat(found.Text, value);
  else if (found.Kind == TJSONKind::Number)
    read = TryNumberTextToDouble(found.Text, value);
  if (!read) value = 0;
  return read;
}

bool TJSONElement::TryGetDateTime(const std::string& name, TDateTime& value) {
  TJSONElement* element = nullptr;
  bool read = false;
  double number = 0;
  if (TryGetElement(name, element)) {
    const TJSONValue& found = *element->JV;
    if (found.Kind == TJSONKind::String)
      read = TryTextToDateTime(found.Text, value);
    else if (found.Kind == TJSONKind::Number)  // 0 and earlier seconds stand for no date
      read =
          TryNumberTextToDouble(found.Text, number) && std::nearbyint(number) > 0 && TryNumberToDateTime(number, value);
  }
  if (!read) value = 0;
  return read;
}

bool TJSONElement::TryGetDate(const std::string& name, TDateTime& value) {
  const bool read = TryGetDateTime(name, value);
  value = WholeDays(value);
  return read;
}

bool TJSONElement::TryGetTime(const std::string& name, TDateTime& value) {
  const bool read = TryGetDateTime(name, value);
  value = DayFraction(value);
  return read;
}

void TJSONElement::RefuseNull(const std::string& name, const char* typeWord) {
  TJSONElement* element = nullptr;
  if (TryGetElement(name, element) && element->IsNull())
    throw EJSONException("Cannot convert element \"" + name + "\" from NULL to " + typeWord);
}

namespace {

// The TryGet… of a Get…, whose failure raises with Suffix after the name.
template <class T, class TTryGet>
T GetOrRaise(const std::string& name, const char* suffix, TTryGet tryGet) {
  T value{};
  if (!tryGet(value)) throw EJSONException("Element \"" + name + "\"" + suffix);
  return value;
}

}  // namespace

std::string TJSONElement::GetString(const std::string& name) {
  RefuseNull(name, "String");
  return GetOrRaise<std::string>(name, " not found or not a string element",
                                 [&](std::string& v) { return TryGetString(name, v); });
}

int32_t TJSONElement::GetInt(const std::string& name) {
  RefuseNull(name, "Integer");
  return GetOrRaise<int32_t>(name, " not found or not a valid integer element",
                             [&](int32_t& v) { return TryGetInt(name, v); });
}

double TJSONElement::GetFloat(const std::string& name) {
  RefuseNull(name, "Float");
  return GetOrRaise<double>(name, " not found or not a valid floating point element",
                            [&](double& v) { return TryGetFloat(name, v); });
}

uint32_t TJSONElement::GetWord(const std::string& name) {
  RefuseNull(name, "Word");
  return GetOrRaise<uint32_t>(name, " not found or not a word element",
                              [&](uint32_t& v) { return TryGetWord(name, v); });
}

bool TJSONElement::GetBool(const std::string& name) {
  RefuseNull(name, "Boolean");
  return GetOrRaise<bool>(name, " not found or not BOOLEAN element", [&](bool& v) { return TryGetBool(name, v); });
}

TDateTime TJSONElement::GetDate(const std::string& name) {
  RefuseNull(name, "Date");
  return GetOrRaise<TDateTime>(name, " not found or not valid Date element",
                               [&](TDateTime& v) { return TryGetDate(name, v); });
}

TDateTime TJSONElement::GetTime(const std::string& name) {
  RefuseNull(name, "Time");
  return GetOrRaise<TDateTime>(name, " not found or not valid Time element",
                               [&](TDateTime& v) { return TryGetTime(name, v); });
}

TDateTime TJSONElement::GetDateTime(const std::string& name) {
  RefuseNull(name, "DateTime");
  return GetOrRaise<TDateTime>(name, " not found or not valid DateTime element",
                               [&](TDateTime& v) { return TryGetDateTime(name, v); });
}

TJSONArray& TJSONElement::GetArray(const std::string& name) {
  RefuseNull(name, "Array");
  return *GetOrRaise<TJSONArray*>(name, " not found or not ARRAY element",
                                  [&](TJSONArray*& v) { return TryGetArray(name, v); });
}

namespace {

template <class T, class TTryGet>
T OrDefault(T def, TTryGet tryGet) {
  T value{};
  return tryGet(value) ? value : def;
}

}  // namespace

std::string TJSONElement::GetStringDef(const std::string& name, const std::string& def) {
  return OrDefault<std::string>(def, [&](std::string& v) { return TryGetString(name, v); });
}

int32_t TJSONElement::GetIntDef(const std::string& name, int32_t def) {
  return OrDefault<int32_t>(def, [&](int32_t& v) { return TryGetInt(name, v); });
}

double TJSONElement::GetFloatDef(const std::string& name, double def) {
  return OrDefault<double>(def, [&](double& v) { return TryGetFloat(name, v); });
}

uint32_t TJSONElement::GetWordDef(const std::string& name, uint32_t def) {
  return OrDefault<uint32_t>(def, [&](uint32_t& v) { return TryGetWord(name, v); });
}

bool TJSONElement::GetBoolDef(const std::string& name, bool def) {
  return OrDefault<bool>(def, [&](bool& v) { return TryGetBool(name, v); });
}

TDateTime TJSONElement::GetDateDef(const std::string& name, TDateTime def) {
  return OrDefault<TDateTime>(def, [&](TDateTime& v) { return TryGetDate(name, v); });
}

TDateTime TJSONElement::GetTimeDef(const std::string& name, TDateTime def) {
  return OrDefault<TDateTime>(def, [&](TDateTime& v) { return TryGetTime(name, v); });
}

TDateTime TJSONElement::GetDateTimeDef(const std::string& name, TDateTime def) {
  return OrDefault<TDateTime>(def, [&](TDateTime& v) { return TryGetDateTime(name, v); });
}

std::vector<uint8_t> TJSONElement::GetBytes(const std::string& name) {
  std::string text;
  if (!TryGetString(name, text)) return {};
  std::optional<std::vector<uint8_t>> bytes = DecodeBase64(text);
  if (!bytes) throw EJSONConvertError("Element \"" + name + "\" holds no valid Base64 text");
  return std::move(*bytes);
}

int32_t TJSONElement::GetIntStr(const std::string& name, int32_t def) {
  TJSONElement* element = nullptr;
  int64_t number = 0;
  if (!TryGetElement(name, element) || !IntegerOf(*element->JV, INT32_MIN, INT32_MAX, number)) return def;
  return int32_t(number);
}

uint32_t TJSONElement::GetWordStr(const std::string& name, uint32_t def) {
  TJSONElement* element = nullptr;
  int64_t number = 0;
  if (!TryGetElement(name, element) || !IntegerOf(*element->JV, 0, UINT32_MAX, number)) return def;
  return uint32_t(number);
}

}  // namespace tessel
