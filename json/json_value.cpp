#include "json/json_value.h"

#include <utility>

namespace tessel {

namespace {

// Leaves go at once; containers wait on Pending for their own children.
void Release(std::unique_ptr<TJSONValue>& child, std::vector<std::unique_ptr<TJSONValue>>& pending) {
  if (child && (!child->Members.empty() || !child->Items.empty()))
    pending.push_back(std::move(child));
  else
    child.reset();
}

void MoveChildren(TJSONValue& value, std::vector<std::unique_ptr<TJSONValue>>& pending) {
  for (TJSONMember& member : value.Members) Release(member.Value, pending);
  value.Members.clear();
  for (std::unique_ptr<TJSONValue>& item : value.Items) Release(item, pending);
  value.Items.clear();
}

}  // namespace

TJSONValue::TJSONValue(TJSONKind kind, std::string text) : Kind(kind), Text(std::move(text)) {}

TJSONValue::~TJSONValue() {
  if (Members.empty() && Items.empty()) return;
  // Every node taken off the list has lost its children first, so its own
  // destructor returns at once.
  std::vector<std::unique_ptr<TJSONValue>> pending;
  MoveChildren(*this, pending);
  while (!pending.empty()) {
    std::unique_ptr<TJSONValue> node = std::move(pending.back());
    pending.pop_back();
    MoveChildren(*node, pending);
  }
}

TJSONValue* TJSONValue::Find(std::string_view name) const {
  if (Kind != TJSONKind::Object) return nullptr;
  for (const TJSONMember& member : Members)
    if (member.Name == name) return member.Value.get();
  return nullptr;
}

TJSONValue& TJSONValue::Append(std::string name, std::unique_ptr<TJSONValue> value) {
  TJSONValue& added = *value;
  Members.push_back({std::move(name), std::move(value)});
  return added;
}

TJSONValue& TJSONValue::Append(std::unique_ptr<TJSONValue> value) {
  TJSONValue& added = *value;
  Items.push_back(std::move(value));
  return added;
}

std::unique_ptr<TJSONValue> MakeJSONValue(TJSONKind kind, std::string text) {
  return std::make_unique<TJSONValue>(kind, std::move(text));
}

}  // namespace tessel
