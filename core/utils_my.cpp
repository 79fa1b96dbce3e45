/*
 * Ciphers stored text by XOR with a repeated key, and writes account numbers as player tags.
 * Encrypting and decrypting are the same pass, so text comes back only under the key that wrote
 * it. Each object copies its key when built, so later settings changes don't reach it.
 */
#include "core/utils_my.h"

#include <algorithm>

#include "core/settings.h"

namespace skarm {

UtilsMy::UtilsMy() : keyEncryptStorage(currentSettings().keyEncryptStorage) {}
UtilsMy::UtilsMy(std::u16string key) : keyEncryptStorage(std::move(key)) {}

std::u16string UtilsMy::EncryptPrefs(std::u16string_view plainText) const { return Cipher(plainText); }
std::u16string UtilsMy::DecryptPrefs(std::u16string_view encryptedText) const { return Cipher(encryptedText); }

std::u16string UtilsMy::EncryptOrDecryptPrefs(std::u16string_view text) const {
  std::u16string result;
  result.reserve(text.size());
  // Without this return, the modulo below would divide by zero.
  if (keyEncryptStorage.empty()) return std::u16string(text);
  for (size_t i = 0; i < text.size(); ++i) {
    result += static_cast<char16_t>(text[i] ^ keyEncryptStorage[i % keyEncryptStorage.size()]);
  }
  return result;
}

// Doubling overshoots, then the cut trims it: "abc" for 7 units grows to 12 and yields "abcabca".
std::u16string UtilsMy::GetRepeatKey(std::u16string s, size_t n) {
  // An empty key would never grow; it ciphers nothing instead of hanging.
  if (s.empty()) return std::u16string(n, u'\0');
  while (s.size() < n) s += s;
  return s.substr(0, n);
}

std::u16string UtilsMy::Cipher(std::u16string_view text) const {
  const std::u16string key = GetRepeatKey(keyEncryptStorage, text.size());
  std::u16string result(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<char16_t>(text[i] ^ key[i]);
  return result;
}

// Base 14, lowest digit first, then reversed: id 1 becomes 256, digits 1, 4, 4, giving "#2PP". Id
// 0 gives a bare "#", as does 8388608, whose shift turns negative.
std::u16string UtilsMy::IdToTag(int32_t id) {
  static constexpr char16_t kSymbols[] = u"0289PYLQGRJCUV";
  // The shift happens in 32 bits: high bits fall off and the result may turn negative.
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(id) << 8);
  if (n <= 0) return u"#";
  std::u16string digits;
  for (int32_t rest = n; rest > 0; rest /= 14) digits += kSymbols[rest % 14];
  std::reverse(digits.begin(), digits.end());
  return u"#" + digits;
}

}  // namespace skarm
