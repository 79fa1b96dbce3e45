// The rules both programs apply, tested once here where they are written once.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/trophy_rule.h"
#include "platform/text/json_string.h"
#include "platform/text/utf.h"

namespace skarm {
namespace {

TEST(TrophyRule, WinsStopAtTheTopAndLossesNeverGoBelowZero) {
  struct Case {
    int32_t count, afterWin, afterLoss;
  } cases[] = {
      {0, 10, 0},
      {5, 15, 5},
      {6, 16, 0},
      {40, 50, 34},
      {INT32_MAX - 4, INT32_MAX, INT32_MAX - 10},
      // Neither program writes a negative count; a win counts one from zero.
      {-3, 10, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trophies::afterWin(c.count), c.afterWin) << c.count;
    EXPECT_EQ(trophies::afterLoss(c.count), c.afterLoss) << c.count;
  }
}

TEST(Utf, IsUtf8AcceptsExactlyWhatReadsWithoutAReplacement) {
  const std::string cases[] = {"",         "plain",    "\xD0\x9A\xD0\xB8", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "a\xFF",
                               "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80",     "\xF4\x90\x80\x80", "\x80rest",     "\xC3"};
  for (const std::string& bytes : cases) EXPECT_EQ(isUtf8(bytes), toUtf8(fromUtf8(bytes)) == bytes) << bytes;
  EXPECT_TRUE(isUtf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF, the last code point
  EXPECT_FALSE(isUtf8("\xED\xA0\x80"));     // a surrogate
}

TEST(JsonString, ControlCharactersAndDeleteLeaveAsEscapes) {
  EXPECT_EQ(jsonQuote(u"a\"b\\c\nd\re\tf"), R"("a\"b\\c\nd\re\tf")");
  EXPECT_EQ(jsonQuote(std::u16string(u"\0\b\f\x1f\x7f", 5)), R"("\u0000\u0008\u000c\u001f\u007f")");
  EXPECT_EQ(jsonQuoteUtf8("\xD0\x9A"), "\"\xD0\x9A\"");
}

}  // namespace
}  // namespace skarm
