/*
 * Checks which characters a player name may hold, first one code point at a time and then over
 * whole UTF-16 texts. The text check returns null for a fitting name and otherwise the reason for
 * refusal.
 */
#include "core/name_rule.h"

#include <gtest/gtest.h>

namespace skarm {
namespace {

TEST(NameRule, RefusesControlsFormatCharactersSeparatorsAndSurrogates) {
  struct Case {
    char32_t c;
    bool allowed;
  } cases[] = {
      {U'a', true},    {U' ', true},    {U'\'', true},    {U'Ж', true},    {0x1F600, true}, {0xFFFD, true},
      {0x00A0, true},  {0x0000, false}, {0x001F, false},  {0x007F, false}, {0x0085, false}, {0x009F, false},
      {0x00AD, false}, {0x200B, false}, {0x200D, false},  {0x202E, false}, {0x2066, false}, {0xFEFF, false},
      {0x2028, false}, {0x2029, false}, {0xE0041, false}, {0xD800, false}, {0xDFFF, false}, {0x110000, false},
  };
  // The code point is printed in hexadecimal, since many of these characters are invisible in a
  // failure message.
  for (const auto& c : cases) EXPECT_EQ(nameCharacterAllowed(c.c), c.allowed) << std::hex << static_cast<uint32_t>(c.c);
}

TEST(NameRule, NameTextSaysWhy) {
  EXPECT_EQ(unfitNameText(u"Жора \U0001F600"), nullptr);
  // An empty name passes this rule, which judges only the characters present.
  EXPECT_EQ(unfitNameText(u""), nullptr);
  EXPECT_STREQ(unfitNameText(u"a\tb"), "name with control characters");
  // The emoji joiner inside a family sequence, and a tag character as a surrogate pair.
  EXPECT_STREQ(unfitNameText(u"\U0001F468\u200D\U0001F469"), "name with format characters");
  // The two surrogates must be joined before judging, or this would be reported as a lone
  // surrogate.
  EXPECT_STREQ(unfitNameText(u"tag\U000E0041"), "name with format characters");
  EXPECT_STREQ(unfitNameText(u"one\u2028two"), "name with a line separator");
  EXPECT_STREQ(unfitNameText(u"one\u2029two"), "name with a line separator");
  // A high surrogate with nothing after it, then a low one with no high one before it.
  EXPECT_STREQ(unfitNameText(std::u16string(1, char16_t{0xD83D})), "name with a lone surrogate");
  EXPECT_STREQ(unfitNameText(u"x\xDE00"), "name with a lone surrogate");
}

}  // namespace
}  // namespace skarm
