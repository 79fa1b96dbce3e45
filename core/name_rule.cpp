/*
 * Decides which characters a name may hold. Both public functions rely on whyNot, which gives the
 * reason for a refusal or null. One tests a single code point; the other walks UTF-16 text and
 * stops at the first refused character.
 */
#include "core/name_rule.h"

namespace skarm {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Unicode's format characters (general category Cf).
bool isFormat(char32_t c) {
  return c == 0x00AD || (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F ||
         (c >= 0x0890 && c <= 0x0891) || c == 0x08E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
         (c >= 0xE0020 && c <= 0xE007F);
}

const char* whyNot(char32_t c) {
  if (isControl(c)) return "name with control characters";
  if (isFormat(c)) return "name with format characters";
  if (isSeparator(c)) return "name with a line separator";
  if (isSurrogate(c)) return "name with a lone surrogate";
  return nullptr;
}

}  // namespace

// The upper bound is tested here because whyNot finds no reason against values past the Unicode
// range.
bool nameCharacterAllowed(char32_t c) { return c <= 0x10FFFF && whyNot(c) == nullptr; }

const char* unfitNameText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Only a complete pair is joined; a half on its own, even at the end of the text, stays a
    // surrogate and is refused.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (const char* why = whyNot(c)) return why;
  }
  // Empty text also ends here and passes.
  return nullptr;
}

}  // namespace skarm
