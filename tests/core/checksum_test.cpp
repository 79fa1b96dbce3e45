#include <gtest/gtest.h>

#include "core/event_checksum.h"

namespace skarm {
namespace {

TEST(EventChecksum, Cases) {
  const std::u16string token30(30, u'x');
  const struct {
    std::u16string token, event, value;
    int32_t factor;
    std::u16string expected;
  } cases[] = {
      {token30, u"edit_icon", u"Zuda", 7, u"49"},   // 30 + 4*7 - 9
      {token30, u"edit_icon", u"", 7, u"21"},       // empty value: T - E
      {u"", u"edit_icon", u"", 7, u"-9"},           // empty token: negative, with a minus
      {token30, u"add_trophies", u"-6", 7, u"32"},  // "-6" counts two units
      {token30, u"edit_name", u"Ab", 7, u"35"},
      {token30, u"edit_name", u"Zz", 7, u"35"},  // equal lengths, equal checksums
  };
  for (const auto& c : cases) EXPECT_EQ(eventChecksumText(c.token, c.event, c.value, c.factor), c.expected);
}

TEST(EventChecksum, WrapsIn32Bits) {
  EXPECT_EQ(eventChecksum(0, 3, 0, 1'000'000'000), static_cast<int32_t>(3'000'000'000u));
}

}  // namespace
}  // namespace skarm
