/*
 * Checks how form fields become a URL-encoded request body, first for single texts and then for a
 * whole form.
 */
#include "platform/http/form_fields.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace skarm {
namespace {

struct EncodeCase {
  std::u16string text;
  std::string encoded;
};

TEST(FormFieldsTest, ComponentEncoding) {
  // Text is turned into UTF-8 and escaped byte by byte, so one Cyrillic letter gives two escapes
  // and an emoji four. A space becomes a plus, and a real plus is escaped. The zero character
  // needs an explicit length to get into the string, and half a surrogate pair is sent as U+FFFD.
  const EncodeCase cases[] = {
      {u"", ""},
      {u"AZaz09-._~", "AZaz09-._~"},
      {u"a b  c", "a+b++c"},
      {u"&=+%?#/", "%26%3D%2B%25%3F%23%2F"},
      {u"*!'()", "%2A%21%27%28%29"},
      {u"\n\t", "%0A%09"},
      {std::u16string(u"x\0y", 3), "x%00y"},
      {u"Привет", "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
      {u"\U0001F600", "%F0%9F%98%80"},
      {std::u16string(1, char16_t(0xD800)), "%EF%BF%BD"},
  };
  for (const auto& c : cases) EXPECT_EQ(formEncode(c.text), c.encoded) << toUtf8(c.text);
}

TEST(FormFieldsTest, FieldsLeaveInTheOrderAdded) {
  FormFields form;
  EXPECT_EQ(form.encode(), "");
  form.add(u"Token", u"t o&k");
  form.add(u"event", u"");
  form.add(u"anroidID", u"1");
  // A repeated name is a field of its own and does not replace the earlier one.
  form.add(u"event", u"twice");
  EXPECT_EQ(form.encode(), "Token=t+o%26k&event=&anroidID=1&event=twice");
  ASSERT_EQ(form.fields().size(), 4u);
  EXPECT_EQ(form.fields()[2].first, u"anroidID");
  // The form keeps the raw text. Escaping happens in encode, so nothing is escaped twice.
  EXPECT_EQ(form.fields()[0].second, u"t o&k");
}

}  // namespace
}  // namespace skarm
