#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST(JSONSerialise, CharactersOutsidePrintableASCIIAreEscaped) {
  struct TCase {
    std::string Text, Expected;
  };
  const TCase cases[] = {
      {"plain ~\x7F", "\"plain ~\x7F\""},  // DEL is 127: kept
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\n\t\x1F", "\"\\u000A\\u0009\\u001F\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\xC3\xA9\xE2\x82\xAC", "\"\\u00E9\\u20AC\""},
      {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},  // past U+FFFF: a surrogate pair
      {"\xF4\x8F\xBF\xBF", "\"\\uDBFF\\uDFFF\""},
      {"\xFF", "\"\\u00FF\""},  // a byte that is no UTF-8 is taken as Latin-1
  };
  for (const TCase& c : cases) {
    TJSON doc;
    doc.AddString(c.Text, c.Text);
    EXPECT_EQ(doc.JSON(), "{" + c.Expected + ":" + c.Expected + "}") << c.Text;
    if (c.Text != "\xFF") {
      EXPECT_EQ(TJSON(doc.JSON()).GetString(c.Text), c.Text) << c.Text;
    }
  }
}

TEST(JSONSerialise, ATextReadAndWrittenStaysTheSame) {
  const std::string texts[] = {
      "{\"n\":[1.50,-0,1E5,2.5e-3,0.1,123456789012345678901234567890],\"s\":\"\\u00E9\",\"e\":{},\"a\":[]}",
      "{\"\":[[],[[]],{\"\":null}]}",
      "{\"t\":true,\"f\":false,\"z\":null,\"o\":{\"p\":{\"q\":\"r\"}}}",
  };
  for (const std::string& text : texts) {
    TJSON doc(text);
    EXPECT_EQ(doc.JSON(), text);
    EXPECT_EQ(TJSON(doc.JSON()).JSON(), text);
  }
  // Escapes read in any form are written in the one form.
  EXPECT_EQ(TJSON("{ \"a\" : \"\\n\\/\\u00e9\" }").JSON(), "{\"a\":\"\\u000A/\\u00E9\"}");
}

TEST(JSONSerialise, BuiltValuesReadBackTheSame) {
  TJSON built;
  built.AddString("s", "caf\xC3\xA9 \xF0\x9F\x98\x80").AddInt("i", -2147483647 - 1).AddWord("w", 4294967295u);
  built.AddFloat("f", 0.1).AddFloat("tiny", 5e-324).AddBool("b", true).AddBytes("bytes", BytesOf("\x01\x02"));
  built.AddDateTime("d", EncodeDateTime({2023, 5, 1, 12, 30, 0, 0}), true);
  built.AddNull("n");
  TJSONElement& inner = built.AddElement("inner");
  inner.AddArray("list", std::vector<int32_t>{1, 2, 3});

  TJSON doc(built.JSON());
  EXPECT_EQ(doc.GetString("s"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(doc.GetInt("i"), -2147483647 - 1);
  EXPECT_EQ(doc.GetWord("w"), 4294967295u);
  EXPECT_EQ(doc.GetFloat("f"), 0.1);
  EXPECT_EQ(doc.GetFloat("tiny"), 5e-324);
  EXPECT_TRUE(doc.GetBool("b"));
  EXPECT_EQ(doc.GetBytes("bytes"), BytesOf("\x01\x02"));
  EXPECT_TRUE(doc.GetElement("n").IsNull());
  EXPECT_EQ(doc.GetElement("inner").GetArray("list").Count(), 3);
  EXPECT_EQ(doc.JSON(), built.JSON());
}

TEST(JSONSerialise, SavesInEveryEncodingWithoutAByteOrderMark) {
  TJSON doc;
  doc.AddString("t", "\xC3\xA9");
  const std::string text = "{\"t\":\"\\u00E9\"}";
  std::vector<uint8_t> bytes;
  doc.SaveToBytes(bytes);
  EXPECT_EQ(bytes, BytesOf(text));
  doc.SaveToBytes(bytes, TJSONEncoding::Latin1);
  EXPECT_EQ(bytes, BytesOf(text));
  doc.SaveToBytes(bytes, TJSONEncoding::UTF16LE);
  ASSERT_EQ(bytes.size(), text.size() * 2);
  EXPECT_EQ(bytes[0], '{');
  EXPECT_EQ(bytes[1], 0);
  doc.SaveToBytes(bytes, TJSONEncoding::UTF16BE);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(TJSON(bytes, TJSONEncoding::UTF16BE).GetString("t"), "\xC3\xA9");

  std::ostringstream out;
  out << "prefix:";
  doc.SaveToStream(out);
  EXPECT_EQ(out.str(), "prefix:" + text);
}

TEST(JSONSerialise, FilesAreWrittenWholeAndReadBack) {
  test::TTempDir dir;
  TJSON doc;
  doc.AddString("a", "b");
  doc.SaveToFile(dir / "doc.json");
  EXPECT_EQ(test::ReadFile(dir / "doc.json"), "{\"a\":\"b\"}");
  EXPECT_EQ(TJSON().LoadFromFile(dir / "doc.json").GetString("a"), "b");
  EXPECT_EQ(TJSON::CreateFromFile(dir / "doc.json")->GetString("a"), "b");

  // An existing file is replaced and keeps its permissions.
  test::WriteFile(dir / "old.json", std::string(1000, 'x'));
  chmod((dir / "old.json").c_str(), 0640);
  doc.SaveToFile(dir / "old.json", TJSONEncoding::UTF16LE);
  EXPECT_EQ(TJSON::CreateFromFile(dir / "old.json", TJSONEncoding::UTF16LE)->GetString("a"), "b");
  struct stat info {};
  stat((dir / "old.json").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  EXPECT_THROW(doc.SaveToFile(dir / "missing/doc.json"), EFOpenError);
  EXPECT_THROW(doc.SaveToFile(dir.Path()), EFOpenError);
  EXPECT_EQ(test::Names(dir.Path()), (std::vector<std::string>{"doc.json", "old.json"}));
}

TEST(JSONSerialise, AStreamOfADocumentHoldsItsText) {
  TJSON doc;
  doc.AddString("a", "b");
  std::iostream& stream = doc.AsStream();
  EXPECT_EQ(doc.StreamMode(), TJSON::TStreamMode::Read);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), "{\"a\":\"b\"}");
  EXPECT_EQ(&doc.AsStream(), &stream);  // the same stream, back at the start
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), "{\"a\":\"b\"}");

  doc.AddString("c", "d");  // a write discards the stream
  EXPECT_EQ(doc.StreamMode(), TJSON::TStreamMode::Undefined);
  std::iostream& fresh = doc.AsStream();
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fresh), {}), "{\"a\":\"b\",\"c\":\"d\"}");
}

TEST(JSONSerialise, AStreamOfAnEmptyDocumentIsFilledByTheCaller) {
  TJSON doc;
  std::iostream& stream = doc.AsStream(TJSONEncoding::UTF16LE);
  EXPECT_EQ(doc.StreamMode(), TJSON::TStreamMode::Write);
  const std::string text = "{\"LastUpdate\":\"20230501\"}";
  for (const char c : text) stream.write(std::string{c, '\0'}.data(), 2);
  TDateTime value = 0;
  EXPECT_TRUE(doc.TryGetDateTime("LastUpdate", value));
  EXPECT_EQ(value, EncodeDate(2023, 5, 1));
  EXPECT_EQ(doc.StreamMode(), TJSON::TStreamMode::Undefined);
  EXPECT_TRUE(doc.ReadOnly());

  // A text that does not load raises on the first read and leaves a fresh stream to fill.
  TJSON bad;
  bad.AsStream() << "not json";
  std::string out;
  EXPECT_EQ(MessageOf<EJSONParseException>([&] { bad.TryGetString("x", out); }), "Invalid JSON in std::stringstream");
  std::iostream& again = bad.AsStream();
  EXPECT_EQ(bad.StreamMode(), TJSON::TStreamMode::Write);
  again << "[1,2]";
  EXPECT_EQ(bad.GetArray("").Count(), 2);
}

TEST(JSONSerialise, CloneAndTheJSONProperty) {
  TJSON doc("{\"a\":[1,{\"b\":2}]}");
  std::unique_ptr<TJSON> copy = doc.Clone();
  EXPECT_EQ(copy->JSON(), doc.JSON());
  EXPECT_TRUE(copy->ReadOnly());
  doc.Clear();
  EXPECT_EQ(copy->GetArray("a").GetItem(1).GetInt("b"), 2);
  EXPECT_FALSE(doc.Clone()->IsValid());
  EXPECT_EQ(doc.JSON(), "");

  doc.SetJSON("[true]");
  EXPECT_EQ(doc.JSON(), "{\"\":[true]}");
  EXPECT_EQ(doc.ToJSON(), doc.JSON());
  EXPECT_THROW(doc.SetJSON("[true"), EJSONParseException);
  EXPECT_EQ(doc.JSON(), "{\"\":[true]}");
}

}  // namespace
}  // namespace tessel
