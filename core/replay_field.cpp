/*
 * Converts replay bytes to unpadded base64url text and back. The encoder turns three bytes into
 * four characters and shortens the tail; the decoder looks each character up in a table made at
 * compile time and accepts only text the encoder could have written.
 */
#include "core/replay_field.h"

#include <array>

namespace skarm {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<int8_t, 256> kValues = [] {
  std::array<int8_t, 256> v{};
  // -1 marks each byte outside the alphabet, '=' included, so the decoder can refuse it.
  v.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return v;
}();

}  // namespace

std::string replayFieldText(std::string_view file) {
  std::string out;
  out.reserve((file.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= file.size(); i += 3) {
    const uint32_t n = uint32_t(uint8_t(file[i])) << 16 | uint32_t(uint8_t(file[i + 1])) << 8 | uint8_t(file[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(n >> s) & 63];
  }
  const size_t rest = file.size() - i;
  // One byte left over gives two characters, two give three: the single byte 0xFF becomes "_w",
  // its last four bits being zero filler.
  if (rest == 1) {
    const uint32_t n = uint32_t(uint8_t(file[i])) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
  } else if (rest == 2) {
    const uint32_t n = uint32_t(uint8_t(file[i])) << 16 | uint32_t(uint8_t(file[i + 1])) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::string> replayFromField(std::string_view text) {
  // A lone character left over is never the end of a whole byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int8_t v = kValues[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    // Old bits run off the top harmlessly, as only the lowest `bits` of acc are still wanted.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // The bits past the last byte are zero in what we send; anything else is not our text.
  if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace skarm
