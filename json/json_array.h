#pragma once
// A wrapper over one array of a JSON document: one element wrapper per item,
// in item order.

#include <memory>
#include <string>
#include <vector>

#include "json/json_element.h"

namespace tessel {

class TJSONArray {
 public:
  // Index starts before the first item; MoveNext steps and answers whether an
  // item is there.
  class TEnumerator {
   public:
    explicit TEnumerator(TJSONArray& array) : ARR(&array) {}
    bool MoveNext() { return ++Index <= ARR->HIGH(); }
    TJSONElement& Current() const { return ARR->GetItem(Index); }

   private:
    TJSONArray* ARR;
    int Index = -1;
  };

  // For range-for over the items.
  class TIterator {
   public:
    TIterator(TJSONArray* array, int index) : vArray(array), vIndex(index) {}
    TJSONElement& operator*() const { return vArray->GetItem(vIndex); }
    TIterator& operator++() {
      ++vIndex;
      return *this;
    }
    bool operator==(const TIterator& other) const { return vIndex == other.vIndex; }

   private:
    TJSONArray* vArray;
    int vIndex;
  };

  // Wraps Value, an array of Root's tree; every item gets a wrapper with an
  // empty name.
  TJSONArray(TJSON* root, std::string name, TJSONValue* value);
  ~TJSONArray();
  TJSONArray(const TJSONArray&) = delete;
  TJSONArray& operator=(const TJSONArray&) = delete;

  const std::string& Name() const { return vName; }

  // Append an empty object and return its wrapper, named Name or "¤" and the
  // number of items before it. They raise what the document's CheckWritable
  // raises.
  TJSONElement& Add(const std::string& name = {});
  // The same, with Element (made by the caller, perhaps of a derived class)
  // becoming the new object's wrapper; whatever Element held before is freed.
  TJSONElement& Add(std::unique_ptr<TJSONElement> element);
  TJSONElement& Add(const std::string& name, std::unique_ptr<TJSONElement> element);

  int Count() const { return int(ElementArr.size()); }
  int HIGH() const { return Count() - 1; }
  bool IsEmpty() const { return Count() == 0; }
  // 0-based; an index outside 0..HIGH raises std::out_of_range.
  TJSONElement& GetItem(int index);

  TEnumerator GetEnumerator() { return TEnumerator(*this); }
  TIterator begin() { return TIterator(this, 0); }
  TIterator end() { return TIterator(this, Count()); }

 private:
  friend class TJSONElement;

  void SetRoot(TJSON* root);
  void CheckRootWritable();
  TJSONValue& AppendObject();

  TJSON* Root;
  std::string vName;
  TJSONValue* JA;
  std::vector<std::unique_ptr<TJSONElement>> ElementArr;
};

}  // namespace tessel
