/*
 * Converts between 16-bit code units and UTF-8 by way of code points, and between code units and
 * raw byte pairs without interpreting them. Decoding and validation share readSequence, so
 * fromUtf8 and isUtf8 agree on what is malformed: the first puts in U+FFFD and reads on, the
 * second stops.
 */
#include "platform/text/utf.h"

namespace skarm {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// Surrogates are not checked here, so callers must replace them first.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // The 20 bits left are split in two: U+1F600 leaves 0xF600, which gives D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// One multi-byte sequence starting at `i` (its lead byte is not ASCII): its code point and
// length, or, when it is malformed, how many bytes to replace with one U+FFFD.
struct Utf8Sequence {
  char32_t cp = 0;
  size_t length = 1;
  bool valid = false;
};

Utf8Sequence readSequence(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  int extra;
  char32_t cp;
  // The smallest code point that needs this many bytes; a lower result is an overlong form, such
  // as C0 80, which decodes to 0.
  char32_t minimum;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, minimum = 0x10000;
  } else {
    // A stray continuation byte, or a lead byte of 0xF8 and up: invalid with length 1, so the
    // caller still moves on.
    return {};
  }
  size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    // A sequence cut short replaces only its lead byte; what follows is read again.
    if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
  const bool valid = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  // The length covers the whole sequence even when its value is refused, so C0 80 is replaced by a
  // single U+FFFD.
  return {cp, j - i, valid};
}
}  // namespace

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Undoes the split in appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      appendUtf8(out, cp);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

std::u16string fromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    const Utf8Sequence s = readSequence(text, i);
    if (s.valid) appendUtf16(out, s.cp);
    else out += static_cast<char16_t>(kReplacement);
    i += s.length;
  }
  return out;
}

bool isUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Sequence s = readSequence(bytes, i);
    // Tests validity rather than looking for U+FFFD, so a properly encoded U+FFFD in the input
    // passes.
    if (!s.valid) return false;
    i += s.length;
  }
  return true;
}

std::string toBytes16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::u16string fromBytes16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // A last byte without a partner is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the unsigned casts a byte from 0x80 up could be sign-extended and spoil the other
    // half of the unit.
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return out;
}

}  // namespace skarm
