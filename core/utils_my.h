// The stored-value cipher and the player tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skarm {

class UtilsMy {
 public:
  UtilsMy();  // takes the key of the current settings
  explicit UtilsMy(std::u16string key);

  // All three return Cipher of their argument: the cipher is its own inverse.
  std::u16string EncryptPrefs(std::u16string_view plainText) const;
  std::u16string DecryptPrefs(std::u16string_view encryptedText) const;
  std::u16string EncryptOrDecryptPrefs(std::u16string_view text) const;

  static std::u16string IdToTag(int32_t id);

  // XOR of every 16-bit code unit with the key repeated cyclically.
  std::u16string Cipher(std::u16string_view text) const;
  static std::u16string GetRepeatKey(std::u16string s, size_t n);

  std::u16string keyEncryptStorage;
};

}  // namespace skarm
