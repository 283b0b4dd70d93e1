#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "json_fixture.h"
#include "json/json_array.h"

namespace tessel {
namespace {

using test::MessageOf;

TEST(JSONLookup, NamesMatchExactlyAndTheFirstOfTwoWins) {
  TJSON doc("{\"LastUpdate\":\"first\",\"LastUpdate\":\"second\",\"x\":1}");
  std::string value = "stale";
  EXPECT_FALSE(doc.TryGetString("lastupdate", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(doc.TryGetString("LastUpdate", value));
  EXPECT_EQ(value, "first");
  EXPECT_EQ(doc.GetElement("LastUpdate").AsString(), "first");
  EXPECT_EQ(doc.Count(), 3);
  EXPECT_EQ(doc.HIGH(), 2);
  // Pairs in order; a repeated name stands for its first pair.
  EXPECT_EQ(&doc.ElementAt(0), &doc.GetElement("LastUpdate"));
  EXPECT_EQ(&doc.ElementAt(1), &doc.ElementAt(0));
  EXPECT_EQ(doc.ElementAt(2).Name(), "x");
  EXPECT_THROW(doc.ElementAt(3), std::out_of_range);
}

TEST(JSONLookup, WrappersAreMadeOnceAndKept) {
  TJSON doc("{\"FileInfo\":{\"ProductVersion\":\"1.5\"},\"list\":[1,2]}");
  TJSONElement* first = nullptr;
  TJSONElement* second = nullptr;
  ASSERT_TRUE(doc.TryGetElement("FileInfo", first));
  ASSERT_TRUE(doc.TryGetElement("FileInfo", second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->Name(), "FileInfo");
  EXPECT_EQ(first->GetString("ProductVersion"), "1.5");
  EXPECT_FALSE(doc.TryGetElement("Missing", first));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(doc.GetElementNIL("Missing"), nullptr);
  EXPECT_EQ(MessageOf<EJSONException>([&] { doc.GetElement("Missing"); }), "Element \"Missing\" not found");

  TJSONArray* list = nullptr;
  TJSONArray* again = nullptr;
  EXPECT_TRUE(doc.TryGetArray("list", list));
  EXPECT_TRUE(doc.TryGetArray("list", again));
  EXPECT_EQ(list, again);
  EXPECT_EQ(&doc.GetArray("list"), list);
  EXPECT_FALSE(doc.TryGetArray("FileInfo", again));
  EXPECT_EQ(again, nullptr);
  EXPECT_FALSE(doc.TryGetArray("Missing", again));
}

TEST(JSONLookup, NumbersKeepTheirTextAndAreNoStrings) {
  TJSON doc("{\"n\":1.50,\"s\":\"1.50\",\"b\":true,\"z\":null,\"a\":[],\"o\":{}}");
  std::string text;
  EXPECT_TRUE(doc.TryGetString("n", text));
  EXPECT_EQ(text, "1.50");
  EXPECT_FALSE(doc.TryGetString("b", text));
  EXPECT_FALSE(doc.TryGetString("z", text));
  EXPECT_FALSE(doc.TryGetString("o", text));

  struct TCase {
    const char* Name;
    bool String, Number, Bool, Array, Null;
  };
  const TCase kinds[] = {{"n", false, true, false, false, false}, {"s", true, false, false, false, false},
                         {"b", false, false, true, false, false}, {"z", false, false, false, false, true},
                         {"a", false, false, false, true, false}, {"o", false, false, false, false, false}};
  for (const TCase& c : kinds) {
    const TJSONElement& e = doc.GetElement(c.Name);
    EXPECT_EQ(e.IsString(), c.String) << c.Name;
    EXPECT_EQ(e.IsNumber(), c.Number) << c.Name;
    EXPECT_EQ(e.IsBool(), c.Bool) << c.Name;
    EXPECT_EQ(e.IsArray(), c.Array) << c.Name;
    EXPECT_EQ(e.IsNull(), c.Null) << c.Name;
  }
  EXPECT_EQ(doc.GetElement("n").AsString(), "1.50");
  EXPECT_EQ(doc.GetElement("n").AsNumber(), 1.5);
  EXPECT_TRUE(doc.GetElement("b").AsBool());
  EXPECT_THROW(doc.GetElement("o").AsString(), EJSONInvalidCast);
  EXPECT_THROW(doc.GetElement("s").AsNumber(), EJSONInvalidCast);
  EXPECT_THROW(doc.GetElement("n").AsBool(), EJSONInvalidCast);
  EXPECT_EQ(doc.GetElement("o").AsArray(), nullptr);
  EXPECT_EQ(doc.GetElement("o").AsJSON(), "{}");
}

TEST(JSONLookup, WordsAndIntegersInRange) {
  TJSON doc(
      "{\"max\":4294967295,\"over\":4294967296,\"neg\":-1,\"str\":\"42\",\"strneg\":\"-1\",\"strbig\":\"4294967296\","
      "\"word\":\"abc\",\"bool\":true,\"null\":null,\"zero\":0,\"imin\":-2147483648,\"iover\":2147483648,"
      "\"istr\":\"-5\",\"plus\":\"+7\",\"frac\":1.5,\"exp\":1e3,\"strfrac\":\"1.5\"}");
  struct TCase {
    const char* Name;
    bool WordRead;
    uint32_t Word;
    bool IntRead;
    int32_t Int;
  };
  const TCase cases[] = {
      {"max", true, 4294967295u, false, 0},
      {"over", false, 0, false, 0},
      {"neg", false, 0, true, -1},
      {"str", true, 42, true, 42},
      {"strneg", false, 0, true, -1},
      {"strbig", false, 0, false, 0},
      {"word", false, 0, false, 0},
      {"bool", false, 0, false, 0},
      {"null", false, 0, false, 0},
      {"missing", false, 0, false, 0},
      {"zero", true, 0, true, 0},
      {"imin", false, 0, true, INT32_MIN},
      {"iover", true, 2147483648u, false, 0},
      {"istr", false, 0, true, -5},
      {"plus", true, 7, true, 7},
      {"strfrac", false, 0, false, 0},
  };
  for (const TCase& c : cases) {
    uint32_t word = 99;
    int32_t integer = 99;
    uint32_t unsignedInt = 99;
    EXPECT_EQ(doc.TryGetWord(c.Name, word), c.WordRead) << c.Name;
    EXPECT_EQ(doc.TryGetInt(c.Name, unsignedInt), c.WordRead) << c.Name;
    EXPECT_EQ(doc.TryGetInt(c.Name, integer), c.IntRead) << c.Name;
    if (c.WordRead) {
      EXPECT_EQ(word, c.Word) << c.Name;
    }
    if (c.IntRead) {
      EXPECT_EQ(integer, c.Int) << c.Name;
    }
    if (!c.WordRead && !c.IntRead) {
      EXPECT_EQ(word, 0u) << c.Name;
    }
  }
  // A number with a fraction or an exponent is the reader's conversion error.
  uint32_t word = 0;
  int32_t integer = 0;
  EXPECT_EQ(MessageOf<EJSONConvertError>([&] { doc.TryGetWord("frac", word); }), "'1.5' is not a valid integer value");
  EXPECT_EQ(MessageOf<EJSONConvertError>([&] { doc.TryGetInt("exp", integer); }), "'1e3' is not a valid integer value");
  EXPECT_THROW(doc.GetWordDef("frac", 3), EJSONConvertError);
}

TEST(JSONLookup, FloatsBoolsAndIntegerTexts) {
  TJSON doc(
      "{\"comma\":\"1,5\",\"dot\":\" 2.25 \",\"num\":-3.5e2,\"word\":\"abc\",\"t\":true,\"f\":false,\"n\":null,"
      "\"i\":12,\"whole\":12.0,\"half\":12.5,\"exp\":1e2,\"s\":\"12\",\"sx\":\"12x\",\"neg\":-4}");
  struct TCase {
    const char* Name;
    bool FloatRead;
    double Float;
    int32_t IntStr;  // with the default -1
  };
  const TCase cases[] = {
      {"comma", true, 1.5, -1}, {"dot", true, 2.25, -1},  {"num", true, -350, -350}, {"word", false, 0, -1},
      {"t", false, 0, -1},      {"n", false, 0, -1},      {"missing", false, 0, -1}, {"i", true, 12, 12},
      {"whole", true, 12, 12},  {"half", true, 12.5, -1}, {"exp", true, 100, 100},   {"s", true, 12, 12},
      {"sx", false, 0, -1},     {"neg", true, -4, -4},
  };
  for (const TCase& c : cases) {
    double value = 99;
    EXPECT_EQ(doc.TryGetFloat(c.Name, value), c.FloatRead) << c.Name;
    EXPECT_EQ(value, c.Float) << c.Name;
    EXPECT_EQ(doc.GetIntStr(c.Name, -1), c.IntStr) << c.Name;
  }
  EXPECT_EQ(doc.GetWordStr("neg", 7), 7u);
  EXPECT_EQ(doc.GetWordStr("exp", 7), 100u);

  bool flag = true;
  EXPECT_TRUE(doc.TryGetBool("f", flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(doc.TryGetBool("t", flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(doc.TryGetBool("i", flag));
  EXPECT_FALSE(flag);
}

TEST(JSONLookup, GetRaisesWithTheNameAndTheKind) {
  TJSON doc("{\"n\":null,\"o\":{}}");
  using TCall = std::function<void(const std::string&)>;
  struct TCase {
    TCall Call;
    std::string TypeWord, Suffix;
  };
  const TCase cases[] = {
      {[&](const std::string& n) { doc.GetString(n); }, "String", " not found or not a string element"},
      {[&](const std::string& n) { doc.GetInt(n); }, "Integer", " not found or not a valid integer element"},
      {[&](const std::string& n) { doc.GetFloat(n); }, "Float", " not found or not a valid floating point element"},
      {[&](const std::string& n) { doc.GetWord(n); }, "Word", " not found or not a word element"},
      {[&](const std::string& n) { doc.GetBool(n); }, "Boolean", " not found or not BOOLEAN element"},
      {[&](const std::string& n) { doc.GetDate(n); }, "Date", " not found or not valid Date element"},
      {[&](const std::string& n) { doc.GetTime(n); }, "Time", " not found or not valid Time element"},
      {[&](const std::string& n) { doc.GetDateTime(n); }, "DateTime", " not found or not valid DateTime element"},
      {[&](const std::string& n) { doc.GetArray(n); }, "Array", " not found or not ARRAY element"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MessageOf<EJSONException>([&] { c.Call("n"); }),
              "Cannot convert element \"n\" from NULL to " + c.TypeWord);
    EXPECT_EQ(MessageOf<EJSONException>([&] { c.Call("none"); }), "Element \"none\"" + c.Suffix);
    EXPECT_EQ(MessageOf<EJSONException>([&] { c.Call("o"); }), "Element \"o\"" + c.Suffix);
  }
}

TEST(JSONLookup, DefaultsStandInForWhatIsMissing) {
  TJSON doc("{\"s\":\"x\",\"i\":5,\"b\":false,\"d\":\"20230501\"}");
  EXPECT_EQ(doc.GetStringDef("s", "def"), "x");
  EXPECT_EQ(doc.GetString("none", "def"), "def");
  EXPECT_EQ(doc.GetIntDef("i", 1), 5);
  EXPECT_EQ(doc.GetInt("s", 1), 1);
  EXPECT_EQ(doc.GetWord("none", 3u), 3u);
  EXPECT_EQ(doc.GetFloat("none", 2.5), 2.5);
  EXPECT_EQ(doc.GetBoolDef("b", true), false);
  EXPECT_EQ(doc.GetBool("s", true), true);
  EXPECT_EQ(doc.GetDateDef("d", 1), EncodeDate(2023, 5, 1));
  EXPECT_EQ(doc.GetDateTime("none", 7), 7);
  EXPECT_EQ(doc.GetTime("none", 0.5), 0.5);
}

TEST(JSONLookup, BytesComeBackFromBase64) {
  const std::vector<uint8_t> cases[] = {{}, {0}, {0xFF, 0x00}, {1, 2, 3}, {'M', 'a', 'n', 'y', '!', 0x80, 0x7F}};
  for (const std::vector<uint8_t>& bytes : cases) {
    TJSON built;
    built.AddBytes("b", bytes);
    TJSON doc(built.JSON());
    EXPECT_EQ(doc.GetBytes("b"), bytes);
  }
  TJSON known("{\"b\":\"TWFueSE=\",\"bad\":\"T@==\",\"short\":\"TWE\"}");
  EXPECT_EQ(known.GetBytes("b"), test::BytesOf("Many!"));
  EXPECT_TRUE(known.GetBytes("none").empty());
  EXPECT_THROW(known.GetBytes("bad"), EJSONConvertError);
  EXPECT_THROW(known.GetBytes("short"), EJSONConvertError);
}

TEST(JSONLookup, ArrayValuesAreNoObjects) {
  TJSON doc("{\"list\":[{\"x\":1},\"two\",3],\"s\":\"text\"}");
  TJSONElement& list = doc.GetElement("list");
  TJSONElement* found = nullptr;
  EXPECT_EQ(MessageOf<EJSONException>([&] { list.TryGetElement("x", found); }),
            "Cannot extract simple element \"x\" from array \"list\"");
  EXPECT_EQ(MessageOf<EJSONException>([&] { doc.GetElement("s").Count(); }), "JSON instance is not readable!");

  TJSONArray* items = list.AsArray();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(list.AsArray(), items);
  EXPECT_EQ(items->Count(), 3);
  EXPECT_EQ(items->HIGH(), 2);
  EXPECT_FALSE(items->IsEmpty());
  EXPECT_EQ(items->GetItem(0).GetInt("x"), 1);
  EXPECT_EQ(items->GetItem(1).AsString(), "two");
  EXPECT_EQ(items->GetItem(2).AsNumber(), 3);
  EXPECT_THROW(items->GetItem(3), std::out_of_range);
  EXPECT_THROW(items->GetItem(-1), std::out_of_range);

  std::vector<std::string> seen;
  TJSONArray::TEnumerator walk = items->GetEnumerator();
  while (walk.MoveNext()) seen.push_back(walk.Current().AsJSON());
  EXPECT_EQ(seen, (std::vector<std::string>{"{\"x\":1}", "\"two\"", "3"}));
  seen.clear();
  for (TJSONElement& item : *items) seen.push_back(item.AsJSON());
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace tessel
