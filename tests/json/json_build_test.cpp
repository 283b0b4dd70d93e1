#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json_fixture.h"
#include "json/json_array.h"

namespace tessel {
namespace {

using test::MessageOf;

const std::string NotWritable = "JSON instance is not writable!";
const std::string NotReadable = "JSON instance is not readable!";

TEST(JSONBuild, BuildersAppendPairsInOrder) {
  TJSON doc;
  EXPECT_FALSE(doc.IsValid());
  doc.AddString("s", "t\"x")
      .AddInt("i", -5)
      .AddInt64("big", 1234567890123)
      .AddFloat("f", 2.5)
      .AddWord("w", 4294967295u);
  doc.AddBool("yes", true).AddBool("no", false).AddBytes("b", test::BytesOf("Man"));
  doc.AddNull("z");
  EXPECT_TRUE(doc.IsValid());
  EXPECT_EQ(doc.JSON(),
            "{\"s\":\"t\\\"x\",\"i\":-5,\"big\":1234567890123,\"f\":2.5,\"w\":4294967295,\"yes\":true,\"no\":false,"
            "\"b\":\"TWFu\",\"z\":null}");
  EXPECT_EQ(doc.Count(), 9);
}

TEST(JSONBuild, AddOverloadsFollowTheValuesType) {
  TJSON doc;
  doc.Add("s", std::string("x")).Add("c", "y").Add("i", 5).Add("l", int64_t(-7)).Add("d", 0.25).Add("u", 9u);
  doc.Add("b", false).Add("dt", EncodeDate(2023, 5, 1), true).Add("bytes", std::vector<uint8_t>{0xFF});
  EXPECT_EQ(doc.JSON(),
            "{\"s\":\"x\",\"c\":\"y\",\"i\":5,\"l\":-7,\"d\":0.25,\"u\":9,\"b\":false,\"dt\":\"2023-05-01T00:00:00Z\","
            "\"bytes\":\"/w==\"}");
}

TEST(JSONBuild, NumbersJSONCannotHoldAreRefused) {
  TJSON doc;
  doc.AddString("a", "b");
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(doc.AddFloat("x", bad), EJSONConvertError);
    EXPECT_THROW(doc.AddArray("x", std::vector<double>{1, bad}), EJSONConvertError);
  }
  EXPECT_EQ(doc.JSON(), "{\"a\":\"b\"}");
}

TEST(JSONBuild, ALoadedDocumentIsReadOnly) {
  TJSON doc("{\"list\":[{\"x\":1}],\"o\":{}}");
  EXPECT_TRUE(doc.ReadOnly());
  TJSONArray& list = doc.GetArray("list");
  TJSONElement& child = doc.GetElement("o");
  const std::function<void()> writes[] = {
      [&] { doc.AddString("a", "b"); },
      [&] { doc.AddInt("a", 1); },
      [&] { doc.AddNull("a"); },
      [&] { doc.AddDateTime("a", 1, true); },
      [&] { doc.AddBytes("a", {}); },
      [&] { doc.AddElement("a"); },
      [&] { doc.AddArray("a"); },
      [&] { doc.AddArray("a", std::vector<int32_t>{1}); },
      [&] { child.AddString("a", "b"); },
      [&] { list.Add("item"); },
      [&] { list.Add(std::make_unique<TJSONElement>()); },
  };
  for (const auto& write : writes) EXPECT_EQ(MessageOf<EJSONException>(write), NotWritable);
  EXPECT_EQ(doc.JSON(), "{\"list\":[{\"x\":1}],\"o\":{}}");
  EXPECT_EQ(list.Count(), 1);

  doc.Clear();
  EXPECT_FALSE(doc.IsValid());
  EXPECT_FALSE(doc.ReadOnly());
  doc.AddString("a", "b");
  EXPECT_EQ(doc.JSON(), "{\"a\":\"b\"}");
}

TEST(JSONBuild, HandingOutAChildMakesTheDocumentWriteOnly) {
  for (bool element : {true, false}) {
    TJSON doc;
    doc.AddString("before", "x");
    if (element)
      doc.AddElement("child").AddString("inner", "y");
    else
      doc.AddArray("list").Add().AddString("inner", "y");
    EXPECT_TRUE(doc.WriteOnly());
    std::string text;
    uint32_t word = 0;
    TJSONElement* found = nullptr;
    const std::function<void()> reads[] = {
        [&] { doc.TryGetString("before", text); },   [&] { doc.TryGetWord("before", word); },
        [&] { doc.TryGetElement("before", found); }, [&] { doc.Count(); },
        [&] { doc.GetIntStr("before", 0); },
    };
    for (const auto& read : reads) EXPECT_EQ(MessageOf<EJSONException>(read), NotReadable);
    // Writing and serialising go on.
    doc.AddString("after", "z");
    EXPECT_EQ(doc.JSON(), element ? "{\"before\":\"x\",\"child\":{\"inner\":\"y\"},\"after\":\"z\"}"
                                  : "{\"before\":\"x\",\"list\":[{\"inner\":\"y\"}],\"after\":\"z\"}");
    doc.Clear();
    EXPECT_FALSE(doc.WriteOnly());
    EXPECT_EQ(doc.Count(), 0);
  }
}

TEST(JSONBuild, NestedElementsAndUnnamedChildren) {
  TJSON doc;
  TJSONElement& info = doc.AddElement("FileInfo");
  EXPECT_EQ(info.Name(), "FileInfo");
  info.AddString("ProductVersion", "1.5").AddElement("deeper").AddBool("ok", true);
  TJSONElement& first = doc.AddElement("");
  TJSONElement& second = doc.AddElement("");
  EXPECT_NE(&first, &second);
  first.AddInt("n", 1);
  second.AddInt("n", 2);
  EXPECT_EQ(doc.JSON(),
            "{\"FileInfo\":{\"ProductVersion\":\"1.5\",\"deeper\":{\"ok\":true}},\"\":{\"n\":1},\"\":{\"n\":2}}");
}

TEST(JSONBuild, ArrayItemsGetGeneratedNames) {
  TJSON doc;
  TJSONArray& list = doc.AddArray("list");
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Name(), "list");
  EXPECT_EQ(list.Add("named").Name(), "named");
  EXPECT_EQ(list.Add().Name(),
            "\xC2\xA4"
            "1");
  EXPECT_EQ(list.Add("").Name(),
            "\xC2\xA4"
            "2");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.HIGH(), 2);
  list.GetItem(2).AddInt("x", 3);
  EXPECT_EQ(doc.JSON(), "{\"list\":[{},{},{\"x\":3}]}");
}

TEST(JSONBuild, AnElementOfTheCallersJoinsAnArray) {
  TJSON doc;
  TJSONArray& list = doc.AddArray("list");
  auto own = std::make_unique<TJSONElement>();
  own->AddString("dropped", "x");  // an element of no document keeps its own value until it joins
  own->AddArray("list").Add().AddInt("x", 1);
  EXPECT_EQ(own->AsJSON(), "{\"dropped\":\"x\",\"list\":[{\"x\":1}]}");
  TJSONElement* raw = own.get();
  TJSONElement& joined = list.Add("mine", std::move(own));
  EXPECT_EQ(&joined, raw);
  EXPECT_EQ(joined.Name(), "mine");
  joined.AddString("kept", "y");
  EXPECT_EQ(list.Add(std::make_unique<TJSONElement>()).Name(), "");
  EXPECT_EQ(doc.JSON(), "{\"list\":[{\"kept\":\"y\"},{}]}");
}

TEST(JSONBuild, ArraysOfValues) {
  TJSON doc;
  doc.AddArray("s", std::vector<std::string>{"a", "b"});
  doc.AddArray("u", std::vector<uint32_t>{0, 4294967295u});
  doc.AddArray("i", std::vector<int32_t>{-1, 2});
  TJSONArray& d = doc.AddArray("d", std::vector<double>{0.5, 1e21});
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.GetItem(1).AsNumber(), 1e21);
  EXPECT_EQ(doc.JSON(), "{\"s\":[\"a\",\"b\"],\"u\":[0,4294967295],\"i\":[-1,2],\"d\":[0.5,1e+21]}");
}

TEST(JSONBuild, TextListsSkipTheWritabilityCheck) {
  TJSON doc("{\"a\":1}");
  doc.AddStringArray("s", {"x", "y"}).AddIntegerArray("i", {"1", "2,5"}).AddFloatArray("f", {" 1.25", "-3"});
  EXPECT_EQ(doc.JSON(), "{\"a\":1,\"s\":[\"x\",\"y\"],\"i\":[1,2.5],\"f\":[1.25,-3]}");
  EXPECT_EQ(MessageOf<EJSONConvertError>([&] {
              doc.AddFloatArray("bad", {"1", "x"});
            }),
            "'x' is not a valid floating point value");
  EXPECT_EQ(doc.Count(), 4);

  TJSON empty;
  empty.AddStringArray("s", {});
  EXPECT_EQ(empty.JSON(), "{\"s\":[]}");
}

}  // namespace
}  // namespace tessel
