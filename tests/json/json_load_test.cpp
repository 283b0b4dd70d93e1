#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/file_errors.h"
#include "foundation/temp_dir_fixture.h"
#include "json_fixture.h"
#include "json/json_array.h"

namespace tessel {
namespace {

using test::BytesOf;
using test::MessageOf;

TEST(JSONLoad, WhichTextsHoldADocument) {
  struct TCase {
    std::string Text;
    std::string Expected;  // the document's JSON text, empty when it does not load
  };
  const TCase cases[] = {
      {"{\"a\":1}", "{\"a\":1}"},
      {"[1,2]", "{\"\":[1,2]}"},  // a top-level array is the empty name's value
      {" \r\n\t{ \"a\" : [ true , null ] }\n", "{\"a\":[true,null]}"},
      {"\x01\x1F [\"x\"]", "{\"\":[\"x\"]}"},  // anything up to code 32 is skipped first
      {"[]", "{\"\":[]}"},
      {"{}", "{}"},
      {"", ""},
      {"   ", ""},
      {"5", ""},
      {"\"text\"", ""},
      {"null", ""},
      {"x{}", ""},
      {"{} x", ""},  // text after the value
      {"{}{}", ""},
      {"[1], \"x\": 2", ""},  // no way to smuggle pairs in after an array
      {"[1]}, {\"x\": 2", ""},
      {"{\"a\":1,}", ""},
      {"{'a':1}", ""},
      {"\xEF\xBB\xBF{}", ""},  // a byte-order mark is no white space
  };
  for (const TCase& c : cases) {
    TJSON doc;
    std::string got;
    try {
      doc.LoadFromString(c.Text);
      got = doc.JSON();
    } catch (const EJSONParseException& e) {
      EXPECT_STREQ(e.what(), "Invalid JSON String") << c.Text;
    }
    EXPECT_EQ(got, c.Expected) << c.Text;
  }
}

TEST(JSONLoad, TopLevelArrayIsReadThroughTheEmptyName) {
  TJSON doc("[{\"x\":1},{\"x\":2}]");
  EXPECT_EQ(doc.Count(), 1);
  TJSONArray& items = doc.GetArray("");
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items.GetItem(1).GetInt("x"), 2);
}

TEST(JSONLoad, EachLoaderNamesItsSourceWhenTheTextHoldsNoDocument) {
  test::TTempDir dir;
  test::WriteFile(dir / "bad.json", "not json");
  test::WriteFile(dir / "empty.json", "");
  std::istringstream in("not json");
  std::stringstream both("[1,");
  const std::pair<std::string, std::string> cases[] = {
      {MessageOf<EJSONParseException>([] { TJSON doc("nope"); }), "Invalid JSON String"},
      {MessageOf<EJSONParseException>([] { TJSON doc(BytesOf("nope")); }), "Invalid JSON data in Byte Array"},
      {MessageOf<EJSONParseException>([] { TJSON doc(std::vector<uint8_t>{}); }), "Invalid JSON data in Byte Array"},
      {MessageOf<EJSONParseException>([&] { TJSON doc(in); }), "Invalid JSON in std::istringstream"},
      {MessageOf<EJSONParseException>([&] { TJSON().LoadFromStream(both); }), "Invalid JSON in std::stringstream"},
      {MessageOf<EJSONParseException>([&] { TJSON().LoadFromFile(dir / "bad.json"); }),
       "Invalid JSON in std::ifstream"},
      {MessageOf<EJSONParseException>([&] { TJSON::CreateFromFile(dir / "empty.json"); }),
       "Invalid JSON data in Byte Array"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
  EXPECT_THROW(TJSON::CreateFromFile(dir / "missing.json"), EFileNotFoundException);
  EXPECT_THROW(TJSON().LoadFromFile(dir / "missing.json"), EFileNotFoundException);
  EXPECT_THROW(TJSON().LoadFromFile(dir.Path()), EFOpenError);
}

TEST(JSONLoad, StreamsAreReadWholeFromTheStart) {
  std::istringstream in("{\"a\":\"b\"}");
  in.seekg(5);
  TJSON doc(in);
  EXPECT_EQ(doc.GetString("a"), "b");
}

TEST(JSONLoad, AFailedLoadKeepsThePreviousDocument) {
  TJSON doc("{\"a\":\"old\"}");
  TJSONElement* before = doc.GetElementNIL("a");
  EXPECT_THROW(doc.LoadFromString("{\"a\":"), EJSONParseException);
  EXPECT_THROW(doc.LoadFromBytes({}), EJSONParseException);
  EXPECT_EQ(doc.GetString("a"), "old");
  EXPECT_EQ(doc.GetElementNIL("a"), before);
  EXPECT_TRUE(doc.ReadOnly());

  doc.LoadFromString("{\"b\":\"new\"}");
  EXPECT_EQ(doc.GetElementNIL("a"), nullptr);
  EXPECT_EQ(doc.GetString("b"), "new");
}

TEST(JSONLoad, BytesInEveryEncoding) {
  // {"t":"é😀"} in each encoding.
  const std::vector<uint8_t> utf16le = {'{', 0,    '"', 0,    't',  0,    '"',  0,   ':', 0,   '"',
                                        0,   0xE9, 0,   0x3D, 0xD8, 0x00, 0xDE, '"', 0,   '}', 0};
  std::vector<uint8_t> utf16be;
  for (size_t i = 0; i < utf16le.size(); i += 2) utf16be.insert(utf16be.end(), {utf16le[i + 1], utf16le[i]});
  const std::string expected = "\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(TJSON(utf16le, TJSONEncoding::UTF16LE).GetString("t"), expected);
  EXPECT_EQ(TJSON(utf16be, TJSONEncoding::UTF16BE).GetString("t"), expected);
  EXPECT_EQ(TJSON(BytesOf("{\"t\":\"" + expected + "\"}")).GetString("t"), expected);
  EXPECT_EQ(TJSON(BytesOf("{\"t\":\"\xE9\"}"), TJSONEncoding::Latin1).GetString("t"), "\xC3\xA9");
  std::istringstream in(std::string(utf16le.begin(), utf16le.end()));
  EXPECT_EQ(TJSON(in, TJSONEncoding::UTF16LE).GetString("t"), expected);

  // Half a character, or half a surrogate pair, is no text.
  std::vector<uint8_t> odd = utf16le;
  odd.pop_back();
  EXPECT_THROW(TJSON(odd, TJSONEncoding::UTF16LE), EJSONParseException);
  const std::vector<uint8_t> lone = {'{', 0, '"', 0, 0x3D, 0xD8, '"', 0, ':', 0, '1', 0, '}', 0};
  EXPECT_THROW(TJSON(lone, TJSONEncoding::UTF16LE), EJSONParseException);
}

TEST(JSONLoad, MalformedInputFailsCleanly) {
  const std::string cases[] = {
      "{\"a\":[1,2",  // truncated
      "{\"a\":\"unterminated",
      "{\"a\":\"\xC3\x28\"}",               // invalid UTF-8
      "{\"a\":\"\xC0\xAF\"}",               // an overlong form
      "{\"a\":\"\xED\xA0\x80\"}",           // a surrogate in UTF-8
      "{\"\xFF\":1}",                       // invalid UTF-8 in a name
      std::string("{\"a\":\"x\0y\"}", 11),  // a raw NUL inside a string
      std::string("{\"a\":1}\0junk", 12),   // and after the value
      "{\"a\":\"\\uD800\"}",                // a lone surrogate escape
      "{\"a\":\"\\x41\"}",
      "{\"a\":01}",
      "{\"a\":1.}",
      "{\"a\":-}",
      "{\"a\":NaN}",
      "{\"a\":1.5.3}",
      "{\"a\":\"tab\there\"}",  // a raw control character
      "{\"a\":\"\xED",          // texts that end inside a UTF-8 sequence
      "{\"D}\xED",
      "[\"\xF0\x9F",
  };
  for (const std::string& text : cases) {
    EXPECT_THROW(TJSON{text}, EJSONParseException) << text;
    EXPECT_THROW(TJSON(BytesOf(text)), EJSONParseException) << text;
  }
}

TEST(JSONLoad, ADeepNestingLoadsWritesAndFreesWithoutRecursion) {
  constexpr size_t Depth = 100000;
  const std::string arrays = std::string(Depth, '[') + std::string(Depth, ']');
  TJSON doc(arrays);
  EXPECT_EQ(doc.JSON(), "{\"\":" + arrays + "}");

  std::string objects;
  for (size_t i = 0; i < Depth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(Depth, '}');
  EXPECT_EQ(TJSON(objects).JSON(), objects);

  EXPECT_THROW(TJSON(std::string(Depth, '[')), EJSONParseException);
  EXPECT_THROW(TJSON(std::string(Depth, '[') + std::string(Depth - 1, ']')), EJSONParseException);
}

TEST(JSONLoad, ANulCharacterWrittenAsAnEscapeIsKept) {
  TJSON doc("{\"a\\u0000b\":\"x\\u0000y\"}");
  const std::string name("a\0b", 3), value("x\0y", 3);
  EXPECT_EQ(doc.GetString(name), value);
  std::string prefix;
  EXPECT_FALSE(doc.TryGetString("a", prefix));
  EXPECT_EQ(doc.JSON(), "{\"a\\u0000b\":\"x\\u0000y\"}");
}

TEST(JSONLoad, HugeNumbersKeepTheirTextAndFailToConvertCleanly) {
  const std::string digits(10000, '7');
  const std::string fraction = "0." + std::string(10000, '0') + "1";
  const std::string text = "{\"big\":" + digits + ",\"list\":[1,-" + digits +
                           ",2.5e3,{\"x\":1e400}],\"frac\":" + fraction + ",\"small\":-0}";
  TJSON doc(text);
  EXPECT_EQ(doc.JSON(), text);
  EXPECT_EQ(doc.GetString("big"), digits);
  EXPECT_EQ(doc.GetString("frac"), fraction);
  EXPECT_EQ(doc.GetString("small"), "-0");
  TJSONArray& list = doc.GetArray("list");
  EXPECT_EQ(list.GetItem(1).AsString(), "-" + digits);
  EXPECT_EQ(list.GetItem(2).AsString(), "2.5e3");
  EXPECT_EQ(list.GetItem(3).GetString("x"), "1e400");

  uint32_t word = 1;
  const std::string message = MessageOf<EJSONConvertError>([&] { doc.TryGetWord("big", word); });
  EXPECT_EQ(message.substr(0, 10), "'777777777");
  EXPECT_LT(message.size(), 100u);
  int32_t integer = 1;
  EXPECT_THROW(doc.TryGetInt("big", integer), EJSONConvertError);
  double d = 1;
  EXPECT_FALSE(doc.TryGetFloat("big", d));
  EXPECT_EQ(d, 0);
  EXPECT_EQ(doc.GetIntStr("big", -1), -1);
  EXPECT_THROW(doc.GetElement("big").AsNumber(), EJSONConvertError);
  EXPECT_FALSE(doc.TryGetDateTime("big", d));
  EXPECT_EQ(doc.GetElement("big").AsDateTime(), 0);
}

}  // namespace
}  // namespace tessel
