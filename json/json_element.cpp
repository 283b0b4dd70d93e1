#include "json/json_element.h"

#include <stdexcept>
#include <utility>

#include "json/json_array.h"
#include "json/json_dates.h"
#include "json/json_document.h"
#include "json/json_errors.h"
#include "json/json_numbers.h"
#include "json/json_writer.h"

namespace tessel {

namespace {

const char* KindName(const TJSONValue* value) {
  if (!value) return "nothing";
  switch (value->Kind) {
    case TJSONKind::Object:
      return "an object";
    case TJSONKind::Array:
      return "an array";
    case TJSONKind::String:
      return "a string";
    case TJSONKind::Number:
      return "a number";
    case TJSONKind::True:
    case TJSONKind::False:
      return "a boolean";
    case TJSONKind::Null:
      return "null";
  }
  return "unknown";
}

[[noreturn]] void ThrowInvalidCast(const TJSONValue* value, const char* wanted) {
  throw EJSONInvalidCast(std::string("Invalid class typecast: the JSON value is ") + KindName(value) + ", not " +
                         wanted);
}

}  // namespace

TJSONElement* TJSONElement::TJSONElements::Find(const std::string& name) const {
  const auto found = vByName.find(name);
  return found == vByName.end() ? nullptr : found->second;
}

TJSONElement& TJSONElement::TJSONElements::Add(const std::string& name, std::unique_ptr<TJSONElement> element) {
  TJSONElement& added = *element;
  vOwned.push_back(std::move(element));
  vByName.emplace(name, &added);
  return added;
}

void TJSONElement::TJSONElements::Clear() {
  vByName.clear();
  vOwned.clear();
}

TJSONElement::TJSONElement() = default;

TJSONElement::TJSONElement(TJSON* root, std::string name, TJSONValue* value)
    : Root(root), JV(value), FName(std::move(name)) {}

TJSONElement::~TJSONElement() = default;

void TJSONElement::EnsureValue() {
  if (JV) return;
  vOwnValue = MakeJSONValue(TJSONKind::Object);
  JV = vOwnValue.get();
}

void TJSONElement::ReleaseWrappers() {
  ElementsIdx.clear();
  SubElements.Clear();
  Arrays.clear();
  JA.reset();
}

void TJSONElement::CheckWritable() {
  EnsureValue();
  if (!JV->IsObject() || (Root && Root->ReadOnly())) throw EJSONException("JSON instance is not writable!");
}

void TJSONElement::CheckReadable() {
  EnsureValue();
  if (!JV->IsObject() || (Root && Root->WriteOnly())) throw EJSONException("JSON instance is not readable!");
}

bool TJSONElement::TryGetElement(const std::string& name, TJSONElement*& value) {
  value = nullptr;
  if (JV && JV->IsArray())
    throw EJSONException("Cannot extract simple element \"" + name + "\" from array \"" + FName + "\"");
  CheckReadable();
  if (TJSONElement* known = SubElements.Find(name)) {
    value = known;
    return true;
  }
  TJSONValue* found = JV->Find(name);
  if (!found) return false;
  value = &SubElements.Add(name, std::make_unique<TJSONElement>(Root, name, found));
  return true;
}

TJSONElement& TJSONElement::GetElement(const std::string& name) {
  TJSONElement* element = nullptr;
  if (!TryGetElement(name, element)) throw EJSONException("Element \"" + name + "\" not found");
  return *element;
}

TJSONElement* TJSONElement::GetElementNIL(const std::string& name) {
  TJSONElement* element = nullptr;
  TryGetElement(name, element);
  return element;
}

bool TJSONElement::TryGetArray(const std::string& name, TJSONArray*& value) {
  value = nullptr;
  CheckReadable();
  for (const std::unique_ptr<TJSONArray>& known : Arrays)
    if (known->Name() == name) {
      known->SetRoot(Root);
      value = known.get();
      return true;
    }
  TJSONValue* found = JV->Find(name);
  if (!found || !found->IsArray()) return false;
  Arrays.push_back(std::make_unique<TJSONArray>(Root, name, found));
  value = Arrays.back().get();
  return true;
}

// The wrapper GetElement gives for the name of pair Index. Pairs are indexed in
// order, so a name not filed yet is met at its first pair.
TJSONElement& TJSONElement::ChildAt(size_t index) {
  const TJSONMember& member = JV->Members[index];
  if (TJSONElement* known = SubElements.Find(member.Name)) return *known;
  return SubElements.Add(member.Name, std::make_unique<TJSONElement>(Root, member.Name, member.Value.get()));
}

int TJSONElement::Count() {
  CheckReadable();
  // Pairs added since the last call are indexed too.
  for (size_t i = ElementsIdx.size(); i < JV->Members.size(); ++i) ElementsIdx.push_back(&ChildAt(i));
  return int(ElementsIdx.size());
}

TJSONElement& TJSONElement::ElementAt(int index) {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return *ElementsIdx[size_t(index)];
}

std::string TJSONElement::AsString() const {
  if (!Is(TJSONKind::String) && !Is(TJSONKind::Number)) ThrowInvalidCast(JV, "a string");
  return JV->Text;
}

double TJSONElement::AsNumber() const {
  if (!Is(TJSONKind::Number)) ThrowInvalidCast(JV, "a number");
  double value = 0;
  if (!TryNumberTextToDouble(JV->Text, value))
    throw EJSONConvertError(QuotedForMessage(JV->Text) + " is not a valid floating point value");
  return value;
}

bool TJSONElement::AsBool() const {
  if (!IsBool()) ThrowInvalidCast(JV, "a boolean");
  return JV->Kind == TJSONKind::True;
}

TJSONArray* TJSONElement::AsArray() {
  if (!IsArray()) return nullptr;
  if (!JA) JA = std::make_unique<TJSONArray>(Root, FName, JV);
  JA->SetRoot(Root);
  return JA.get();
}

TDateTime TJSONElement::AsDateTime() const {
  TDateTime value = 0;
  double number = 0;
  if (IsString()) return LooseTextToDateTime(JV->Text);
  if (IsNumber() && TryNumberTextToDouble(JV->Text, number) && TryNumberToDateTime(number, value)) return value;
  return 0;
}

std::string TJSONElement::AsJSON() const { return JV ? WriteJSON(*JV) : std::string(); }

}  // namespace tessel
