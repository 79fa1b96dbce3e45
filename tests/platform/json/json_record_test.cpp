/*
 * Feeds text to JsonRecord::parse, which gives a record only when the whole text is one JSON
 * object, then reads members by name into an out parameter. A read tells success by its return
 * value and writes the out parameter only then, so a caller can preload a default. The last test
 * goes the other way: jsonQuote turns text into a literal, and the same parser must give the text
 * back.
 */
#include "platform/json/json_record.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace skarm {
namespace {

TEST(JsonRecordTest, OnlyObjectsAreRecords) {
  // Objects cut short, or followed by a stray character, must fail as a whole instead of giving
  // the members read so far.
  for (const char16_t* text : {u"", u"   ", u"null", u"42", u"\"text\"", u"[1,2]", u"{", u"{\"a\":1", u"{\"a\":1}x",
                               u"ban.", u"no.", u"{'a':1}"}) {
    EXPECT_FALSE(JsonRecord::parse(text).has_value()) << "text: " << toUtf8(text);
  }
  EXPECT_TRUE(JsonRecord::parse(u"{}").has_value());
  EXPECT_TRUE(JsonRecord::parse(u" \n{\"a\": 1}\n").has_value());
}

struct IntCase {
  const char16_t* json;
  bool read;
  int32_t value;
};

TEST(JsonRecordTest, ReadIntChecksKindAndRange) {
  // Both limits are tried from each side: 2147483647 fits, 2147483648 does not. 4294967296 is
  // 2^32, which would become 0 if cut to 32 bits. 1.0 is refused for its spelling, though its
  // value is whole. When a name occurs twice the last one wins, so n reads 9.
  const IntCase cases[] = {
      {u"{\"n\": 7}", true, 7},
      {u"{\"n\": -7}", true, -7},
      {u"{\"n\": 0}", true, 0},
      {u"{\"n\": 2147483647}", true, 2147483647},
      {u"{\"n\": -2147483648}", true, INT32_MIN},
      {u"{\"n\": 2147483648}", false, 0},
      {u"{\"n\": -2147483649}", false, 0},
      {u"{\"n\": 4294967296}", false, 0},
      {u"{\"n\": 18446744073709551616}", false, 0},
      {u"{\"n\": 1.5}", false, 0},
      {u"{\"n\": 1.0}", false, 0},
      {u"{\"n\": 1e2}", false, 0},
      {u"{\"n\": \"7\"}", false, 0},
      {u"{\"n\": true}", false, 0},
      {u"{\"n\": null}", false, 0},
      {u"{\"n\": [7]}", false, 0},
      {u"{\"m\": 7}", false, 0},
      {u"{\"n\": 1, \"n\": 9}", true, 9},
  };
  for (const auto& c : cases) {
    const auto record = JsonRecord::parse(c.json);
    ASSERT_TRUE(record) << toUtf8(c.json);
    // No case holds 12345, so a failed read that still stored something, even 0, shows up below.
    int32_t out = 12345;
    EXPECT_EQ(record->readInt("n", out), c.read) << toUtf8(c.json);
    EXPECT_EQ(out, c.read ? c.value : 12345) << toUtf8(c.json);
  }
}

TEST(JsonRecordTest, ReadStringDecodesAndLeavesOutUntouchedOnMismatch) {
  const auto record = JsonRecord::parse(
      u"{\"s\": \"\\u041f\\u0440\\u0438 \\\"q\\\" \\ud83d\\ude00\", \"raw\": \"Привет\", \"z\": \"a\\u0000b\","
      u" \"n\": 5, \"o\": {\"s\": \"inner\"}}");
  ASSERT_TRUE(record);
  std::u16string out = u"kept";
  EXPECT_TRUE(record->readString("s", out));
  EXPECT_EQ(out, u"При \"q\" \U0001F600");
  EXPECT_TRUE(record->readString("raw", out));
  EXPECT_EQ(out, u"Привет");
  EXPECT_TRUE(record->readString("z", out));
  // The length 3 is needed because construction from a bare pointer would stop at the embedded
  // NUL.
  EXPECT_EQ(out, std::u16string(u"a\0b", 3));
  out = u"kept";
  EXPECT_FALSE(record->readString("n", out));
  EXPECT_FALSE(record->readString("o", out));
  EXPECT_FALSE(record->readString("missing", out));
  EXPECT_EQ(out, u"kept");
  EXPECT_TRUE(record->has("o"));
  EXPECT_FALSE(record->has("missing"));
}

TEST(JsonRecordTest, DeepNestingIsReadWithoutExhaustingTheStack) {
  // A parser recursing once per bracket would need 200000 nested calls here.
  const size_t depth = 200000;
  std::u16string text = u"{\"code\": 2, \"skarmerName\": " + std::u16string(depth, u'[');
  text += std::u16string(depth, u']') + u"}";
  const auto record = JsonRecord::parse(text);
  ASSERT_TRUE(record);
  int32_t code = 0;
  EXPECT_TRUE(record->readInt("code", code));
  EXPECT_EQ(code, 2);
  std::u16string name;
  EXPECT_FALSE(record->readString("skarmerName", name));
  EXPECT_FALSE(JsonRecord::parse(std::u16string(depth, u'{')));
}

TEST(JsonQuoteTest, QuotedTextReadsBackExactly) {
  const std::u16string texts[] = {u"",
                                  u"plain",
                                  u"\"quoted\" \\ slash /",
                                  u"tab\tnew\nline\r",
                                  std::u16string(u"nul\0end", 7),
                                  u"\x01\x1f\x7f",
                                  u"Кириллица",
                                  u"\U0001F600 emoji"};
  for (const auto& text : texts) {
    const std::string literal = jsonQuote(text);
    const auto record = JsonRecord::parse(fromUtf8("{\"v\":" + literal + "}"));
    ASSERT_TRUE(record) << literal;
    std::u16string back;
    ASSERT_TRUE(record->readString("v", back)) << literal;
    EXPECT_EQ(back, text) << literal;
  }
  EXPECT_EQ(jsonQuote(std::u16string(u"a\0", 2)), "\"a\\u0000\"");
  // A lone surrogate cannot travel as UTF-8; it leaves as the replacement character.
  EXPECT_EQ(jsonQuote(std::u16string(1, char16_t(0xD800))), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace skarm
