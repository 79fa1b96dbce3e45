/*
 * Checks the XOR cipher used for stored preferences, through the general call and its encrypting
 * and decrypting forms. GetRepeatKey shows how a key is stretched or cut to the length of a text.
 * The text is handled as raw 16-bit units, so length is kept and a second pass with the same key
 * restores the original.
 */
#include <gtest/gtest.h>

#include "core/utils_my.h"

namespace skarm {
namespace {

// The key has 40 different units, so a wrong offset into it would show in the output.
const std::u16string kKey = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";

TEST(Cipher, EmptyTextStaysEmpty) { EXPECT_EQ(UtilsMy(kKey).Cipher(u""), u""); }

TEST(Cipher, XorsEachUnitWithTheRepeatedKey) {
  UtilsMy utils(kKey);
  std::u16string text(45, u'\0');
  std::u16string out = utils.Cipher(text);
  ASSERT_EQ(out.size(), 45u);
  // XOR with zero gives the key itself, and position 40 starts the key over.
  EXPECT_EQ(out.substr(0, 40), kKey);
  EXPECT_EQ(out[40], kKey[0]);
  EXPECT_EQ(out[44], kKey[4]);
}

TEST(Cipher, AnEmptyKeyLeavesTheTextAsItIs) {
  // The explicit length of 9 keeps the zero unit and what follows it; without it the text would
  // end at "coins".
  const std::u16string text(u"coins\0 12", 9);
  EXPECT_EQ(UtilsMy(u"").Cipher(text), text);
  EXPECT_EQ(UtilsMy(u"").EncryptOrDecryptPrefs(text), text);
}

TEST(Cipher, IsItsOwnInverseForAnyCodeUnit) {
  UtilsMy utils(kKey);
  // Zero units and lone surrogates are included because ciphered output need not be valid text.
  const std::u16string cases[] = {u"True", u"Привет, мир", std::u16string(u"a\0b", 3), u"\xD800\xFFFF\x0001",
                                  std::u16string(100, u'\x7F')};
  for (const auto& text : cases) {
    EXPECT_EQ(utils.Cipher(utils.Cipher(text)), text);
    EXPECT_EQ(utils.EncryptPrefs(text), utils.Cipher(text));
    EXPECT_EQ(utils.DecryptPrefs(text), utils.Cipher(text));
    EXPECT_EQ(utils.EncryptOrDecryptPrefs(text), utils.Cipher(text));
  }
}

TEST(Cipher, KeyNamesKeepTheirLengthAndStayDistinct) {
  UtilsMy utils(kKey);
  const std::u16string names[] = {u"coins", u"gems", u"Token", u"tag", u"Varla", u"Zuda"};
  for (const auto& a : names) {
    EXPECT_EQ(utils.Cipher(a).size(), a.size());
    for (const auto& b : names)
      if (a != b) {
        EXPECT_NE(utils.Cipher(a), utils.Cipher(b));
      }
  }
}

TEST(GetRepeatKey, RepeatsAndCuts) {
  // Seven units from a pattern of three are two whole copies and one unit of a third.
  EXPECT_EQ(UtilsMy::GetRepeatKey(u"abc", 7), u"abcabca");
  EXPECT_EQ(UtilsMy::GetRepeatKey(u"abc", 2), u"ab");
  EXPECT_EQ(UtilsMy::GetRepeatKey(u"abc", 0), u"");
  EXPECT_EQ(UtilsMy::GetRepeatKey(u"", 3), std::u16string(3, u'\0'));
}

}  // namespace
}  // namespace skarm
