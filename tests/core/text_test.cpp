/*
 * Checks the text helpers: conversion between UTF-8 and UTF-16, raw 16-bit storage, hexadecimal
 * output and integer parsing. Conversion replaces malformed input, while the raw form keeps each
 * unit as it is.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/text/hex.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm {
namespace {

TEST(Utf, RoundTripsValidText) {
  const std::u16string cases[] = {u"", u"plain", u"Кириллица", u"\U0001F600 smile", std::u16string(u"nul\0inside", 10)};
  for (const auto& text : cases) EXPECT_EQ(fromUtf8(toUtf8(text)), text);
}

TEST(Utf, BadInputBecomesReplacementCharacters) {
  // The literal is split because a hexadecimal escape would otherwise take in the following b as
  // another digit.
  EXPECT_EQ(fromUtf8("a\xFF"
                     "b"),
            u"a\xFFFD"
            "b");
  // Each byte of the cut sequence gets its own replacement, while the overlong pair below gets one
  // for both.
  EXPECT_EQ(fromUtf8("\xE2\x82"), u"\xFFFD\xFFFD");
  EXPECT_EQ(fromUtf8("\xC0\xAF"), u"\xFFFD");  // overlong
  EXPECT_EQ(toUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(Utf, Bytes16KeepsEveryCodeUnit) {
  std::u16string all;
  // The counter is wider than 16 bits; a char16_t would wrap and never reach the limit.
  for (char32_t u = 0; u < 0x10000; u += 97) all += static_cast<char16_t>(u);
  all += u'\0';
  all += u'\xDC00';
  EXPECT_EQ(fromBytes16(toBytes16(all)), all);
}

TEST(Hex, TwoLowerCaseDigitsAByteInOrder) {
  const struct {
    std::vector<unsigned char> bytes;
    std::string hex;
  } cases[] = {{{}, ""}, {{0x00}, "00"}, {{0x0f, 0xf0}, "0ff0"}, {{0xa5, 0x5a, 0xff, 0x10}, "a55aff10"}};
  for (const auto& c : cases) EXPECT_EQ(hexBytes(c.bytes), c.hex);
}

TEST(Numbers, Parse) {
  const struct {
    std::u16string text;
    int32_t value;
  } cases[] = {
      {u"0", 0}, {u"42", 42}, {u"-6", -6}, {u"2147483647", 2147483647}, {u"-2147483648", INT32_MIN},  {u"", 0},
      {u"-", 0}, {u"12a", 0}, {u" 1", 0},  {u"2147483648", 0},          {u"99999999999999999999", 0}, {u"+5", 0}};
  // Parsing takes the whole text or nothing: 12a gives 0, not 12, and 2147483648 gives 0 instead
  // of the nearest limit.
  for (const auto& c : cases) EXPECT_EQ(parseInt32OrZero(c.text), c.value) << toUtf8(c.text);
  // This form tells a failed parse from a real 0.
  EXPECT_FALSE(parseInt32(u"x").has_value());
  EXPECT_EQ(formatInt(-6), u"-6");
}

}  // namespace
}  // namespace skarm
