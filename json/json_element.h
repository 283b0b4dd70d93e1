#pragma once
// A wrapper over one object of a JSON document, with the four families of
// lookup: TryGet… (report success, never raise for a missing or mistyped
// member), Get… (raise a descriptive EJSONException), Get…Def (fall back to a
// default) and the Add… builders.
//
// Wrappers are made on first request, kept for the document's life and
// handed out again on repeated requests; the caller never frees them. They
// point into the document's tree: a load or Clear of the document frees every
// wrapper made before it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/date_time.h"
#include "json/json_value.h"

namespace tessel {

class TJSON;
class TJSONArray;

// Children added without a name are known as "¤" (U+00A4) and an index.
inline constexpr char GeneratedNamePrefix[] = "\xC2\xA4";

class TJSONElement {
 public:
  // Child wrappers by name, compared exactly; owns them.
  class TJSONElements {
   public:
    TJSONElement* Find(const std::string& name) const;
    // Files Element under Name. A name filed before keeps its wrapper; the new
    // one is kept alive all the same, for its holder.
    TJSONElement& Add(const std::string& name, std::unique_ptr<TJSONElement> element);
    size_t Count() const { return vByName.size(); }
    void Clear();

   private:
    std::vector<std::unique_ptr<TJSONElement>> vOwned;
    std::unordered_map<std::string, TJSONElement*> vByName;
  };

  // An element of no document, with a value of its own made on first need;
  // for TJSONArray::Add, which moves it into a document.
  TJSONElement();
  // The wrapper of Value, a node of Root's tree, known under Name.
  TJSONElement(TJSON* root, std::string name, TJSONValue* value);
  virtual ~TJSONElement();
  TJSONElement(const TJSONElement&) = delete;
  TJSONElement& operator=(const TJSONElement&) = delete;

  // Both give the element an empty object when it has no value yet. They
  // raise EJSONException "JSON instance is not writable!" / "... not
  // readable!" when the value is no object or the document is read-only /
  // write-only.
  virtual void CheckWritable();
  virtual void CheckReadable();

  const std::string& Name() const { return FName; }
  std::string ToJSON() const { return AsJSON(); }

  // Lookups by plain member name (no paths); the first of two equal names wins.
  bool TryGetElement(const std::string& name, TJSONElement*& value);
  TJSONElement& GetElement(const std::string& name);
  TJSONElement* GetElementNIL(const std::string& name);

  bool TryGetString(const std::string& name, std::string& value);
  // A number member whose text is no whole number ("1.5") raises
  // EJSONConvertError from these three.
  bool TryGetWord(const std::string& name, uint32_t& value);
  bool TryGetInt(const std::string& name, int32_t& value);
  bool TryGetInt(const std::string& name, uint32_t& value) { return TryGetWord(name, value); }
  bool TryGetBool(const std::string& name, bool& value);
  bool TryGetFloat(const std::string& name, double& value);
  bool TryGetDateTime(const std::string& name, TDateTime& value);
  bool TryGetDate(const std::string& name, TDateTime& value);
  bool TryGetTime(const std::string& name, TDateTime& value);
  bool TryGetArray(const std::string& name, TJSONArray*& value);

  std::string GetString(const std::string& name);
  int32_t GetInt(const std::string& name);
  double GetFloat(const std::string& name);
  uint32_t GetWord(const std::string& name);
  bool GetBool(const std::string& name);
  TDateTime GetDate(const std::string& name);
  TDateTime GetTime(const std::string& name);
  TDateTime GetDateTime(const std::string& name);
  TJSONArray& GetArray(const std::string& name);

  std::string GetStringDef(const std::string& name, const std::string& def);
  int32_t GetIntDef(const std::string& name, int32_t def);
  double GetFloatDef(const std::string& name, double def);
  uint32_t GetWordDef(const std::string& name, uint32_t def);
  bool GetBoolDef(const std::string& name, bool def);
  TDateTime GetDateDef(const std::string& name, TDateTime def);
  TDateTime GetTimeDef(const std::string& name, TDateTime def);
  TDateTime GetDateTimeDef(const std::string& name, TDateTime def);
  std::string GetString(const std::string& name, const std::string& def) { return GetStringDef(name, def); }
  int32_t GetInt(const std::string& name, int32_t def) { return GetIntDef(name, def); }
  double GetFloat(const std::string& name, double def) { return GetFloatDef(name, def); }
  uint32_t GetWord(const std::string& name, uint32_t def) { return GetWordDef(name, def); }
  bool GetBool(const std::string& name, bool def) { return GetBoolDef(name, def); }
  TDateTime GetDate(const std::string& name, TDateTime def) { return GetDateDef(name, def); }
  TDateTime GetTime(const std::string& name, TDateTime def) { return GetTimeDef(name, def); }
  TDateTime GetDateTime(const std::string& name, TDateTime def) { return GetDateTimeDef(name, def); }

  // The Base64 string member decoded; empty when missing. Text that is no
  // Base64 raises EJSONConvertError.
  std::vector<uint8_t> GetBytes(const std::string& name);
  // A string read as an integer, or a number without a fraction; else Def.
  int32_t GetIntStr(const std::string& name, int32_t def);
  uint32_t GetWordStr(const std::string& name, uint32_t def);

  // The number of pairs of this object.
  int Count();
  int HIGH() { return Count() - 1; }
  // The wrapper GetElement gives for the name of pair Index (0..HIGH): pairs
  // in order, a repeated name standing for its first pair. An index outside
  // raises std::out_of_range.
  TJSONElement& ElementAt(int index);

  // The kind of this element's own value; IsString is false for numbers.
  bool IsString() const { return Is(TJSONKind::String); }
  bool IsNumber() const { return Is(TJSONKind::Number); }
  bool IsBool() const { return Is(TJSONKind::True) || Is(TJSONKind::False); }
  bool IsArray() const { return Is(TJSONKind::Array); }
  bool IsNull() const { return Is(TJSONKind::Null); }

  // The value itself; another kind raises EJSONInvalidCast.
  std::string AsString() const;  // a string, or a number's text
  double AsNumber() const;
  bool AsBool() const;
  // The array wrapper of this value, or null when it is no array.
  TJSONArray* AsArray();
  // An ISO 8601 or "[Weekday] Day Month Year hh:mm:ss" string, or a number of
  // Unix seconds, as local date-time; 0 for anything else.
  TDateTime AsDateTime() const;
  std::string AsJSON() const;

  // Builders append a pair and return this element.
  TJSONElement& AddString(const std::string& name, const std::string& value);
  TJSONElement& AddInt(const std::string& name, int32_t value);
  TJSONElement& AddInt64(const std::string& name, int64_t value);
  TJSONElement& AddFloat(const std::string& name, double value);
  TJSONElement& AddWord(const std::string& name, uint32_t value);
  TJSONElement& AddBool(const std::string& name, bool value);
  void AddNull(const std::string& name);
  TJSONElement& AddDate(const std::string& name, TDateTime value) { return AddDateTime(name, value, false); }
  TJSONElement& AddTime(const std::string& name, TDateTime value) { return AddDateTime(name, value, false); }
  // ISO 8601 with the UTC offset of the local zone at Value, or "Z" when IsUTC.
  TJSONElement& AddDateTime(const std::string& name, TDateTime value, bool isUTC);
  TJSONElement& AddBytes(const std::string& name, std::span<const uint8_t> data);
  // Append an empty object or array and hand out its wrapper; from then on the
  // document is write-only.
  TJSONElement& AddElement(const std::string& name);
  TJSONArray& AddArray(const std::string& name);
  TJSONArray& AddArray(const std::string& name, const std::vector<std::string>& values);
  TJSONArray& AddArray(const std::string& name, const std::vector<uint32_t>& values);
  TJSONArray& AddArray(const std::string& name, const std::vector<int32_t>& values);
  TJSONArray& AddArray(const std::string& name, const std::vector<double>& values);
  // Lists of texts, the numbers with "." or "," as the decimal separator.
  // These do not check writability; a list item that is no number raises
  // EJSONConvertError and adds nothing.
  TJSONElement& AddStringArray(const std::string& name, const std::vector<std::string>& values);
  TJSONElement& AddIntegerArray(const std::string& name, const std::vector<std::string>& values);
  TJSONElement& AddFloatArray(const std::string& name, const std::vector<std::string>& values);

  // A date or a time goes through the date-time form, Add(Name, Value, false).
  TJSONElement& Add(const std::string& name, const std::string& value) { return AddString(name, value); }
  TJSONElement& Add(const std::string& name, const char* value) { return AddString(name, value); }
  TJSONElement& Add(const std::string& name, int64_t value) { return AddInt64(name, value); }
  TJSONElement& Add(const std::string& name, int32_t value) { return AddInt(name, value); }
  TJSONElement& Add(const std::string& name, double value) { return AddFloat(name, value); }
  TJSONElement& Add(const std::string& name, uint32_t value) { return AddWord(name, value); }
  TJSONElement& Add(const std::string& name, bool value) { return AddBool(name, value); }
  TJSONElement& Add(const std::string& name, TDateTime value, bool isUTC) { return AddDateTime(name, value, isUTC); }
  TJSONElement& Add(const std::string& name, std::span<const uint8_t> data) { return AddBytes(name, data); }

 protected:
  friend class TJSONArray;

  bool Is(TJSONKind kind) const { return JV && JV->Kind == kind; }
  void EnsureValue();
  // Frees every wrapper made from this element's value.
  void ReleaseWrappers();
  void RefuseNull(const std::string& name, const char* typeWord);
  TJSONElement& ChildAt(size_t index);
  TJSONValue& AppendPair(const std::string& name, std::unique_ptr<TJSONValue> value);
  TJSONArray& AppendArray(const std::string& name, std::unique_ptr<TJSONValue> array);

  TJSON* Root = nullptr;                            // the document; a document's own is itself
  TJSONValue* JV = nullptr;                         // the value this element stands for
  std::unique_ptr<TJSONValue> vOwnValue;            // JV when this element owns it: the document's tree
  std::unique_ptr<TJSONArray> JA;                   // AsArray's wrapper
  std::vector<std::unique_ptr<TJSONArray>> Arrays;  // from AddArray and TryGetArray, in order
  TJSONElements SubElements;
  std::vector<TJSONElement*> ElementsIdx;  // child wrappers in pair order, filled by Count
  std::string FName;
};

}  // namespace tessel
