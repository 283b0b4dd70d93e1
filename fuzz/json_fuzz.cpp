// Loads arbitrary bytes as a JSON document. A document that loads must write
// a text that loads again and writes the same text, and every lookup on its
// members must answer without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "json/json_array.h"
#include "json/json_document.h"
#include "json/json_errors.h"

namespace {

using namespace tessel;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Every lookup of one member; only the documented conversion error may leave.
void LookUpEverything(TJSON& doc, TJSONElement& member) {
  const std::string& name = member.Name();
  std::string text;
  uint32_t word = 0;
  int32_t integer = 0;
  bool flag = false;
  double number = 0;
  TJSONArray* array = nullptr;
  doc.TryGetString(name, text);
  try {
    doc.TryGetWord(name, word);
  } catch (const EJSONConvertError&) {
  }
  try {
    doc.TryGetInt(name, integer);
  } catch (const EJSONConvertError&) {
  }
  doc.TryGetBool(name, flag);
  doc.TryGetFloat(name, number);
  doc.TryGetDateTime(name, number);
  doc.TryGetDate(name, number);
  doc.TryGetTime(name, number);
  doc.TryGetArray(name, array);
  doc.GetIntStr(name, 0);
  doc.GetWordStr(name, 0);
  member.AsDateTime();
  if (TJSONArray* items = member.AsArray())
    for (TJSONElement& item : *items) item.AsJSON();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TJSON doc;
  try {
    doc.LoadFromBytes(std::span<const uint8_t>(data, size));
  } catch (const EJSONParseException&) {
    return 0;
  }
  const std::string text = doc.JSON();
  TJSON again(text);
  Require(again.JSON() == text);

  const int count = doc.Count();
  for (int i = 0; i < count; ++i) LookUpEverything(doc, doc.ElementAt(i));
  return 0;
}
