#include "json/json_array.h"

#include <stdexcept>

#include "json/json_document.h"
#include "json/json_errors.h"

namespace tessel {

TJSONArray::TJSONArray(TJSON* root, std::string name, TJSONValue* value)
    : Root(root), vName(std::move(name)), JA(value) {
  ElementArr.reserve(JA->Items.size());
  for (const std::unique_ptr<TJSONValue>& item : JA->Items)
    ElementArr.push_back(std::make_unique<TJSONElement>(Root, std::string(), item.get()));
}

TJSONArray::~TJSONArray() = default;

// An array of an element of no document has no document flags to obey.
void TJSONArray::CheckRootWritable() {
  if (Root) Root->CheckWritable();
}

TJSONValue& TJSONArray::AppendObject() { return JA->Append(MakeJSONValue(TJSONKind::Object)); }

TJSONElement& TJSONArray::Add(const std::string& name) {
  CheckRootWritable();
  const std::string itemName = name.empty() ? GeneratedNamePrefix + std::to_string(ElementArr.size()) : name;
  ElementArr.push_back(std::make_unique<TJSONElement>(Root, itemName, &AppendObject()));
  return *ElementArr.back();
}

TJSONElement& TJSONArray::Add(std::unique_ptr<TJSONElement> element) { return Add(std::string(), std::move(element)); }

TJSONElement& TJSONArray::Add(const std::string& name, std::unique_ptr<TJSONElement> element) {
  if (!element) throw std::invalid_argument("TJSONArray::Add needs an element");
  CheckRootWritable();
  element->ReleaseWrappers();
  element->vOwnValue.reset();
  element->JV = &AppendObject();
  element->FName = name;
  element->Root = Root;
  ElementArr.push_back(std::move(element));
  return *ElementArr.back();
}

TJSONElement& TJSONArray::GetItem(int index) {
  if (index < 0 || index > HIGH()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  TJSONElement& item = *ElementArr[size_t(index)];
  item.Root = Root;
  return item;
}

void TJSONArray::SetRoot(TJSON* root) {
  Root = root;
  for (const std::unique_ptr<TJSONElement>& item : ElementArr) item->Root = root;
}

}  // namespace tessel
