#include "server/tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/protocol.h"
#include "platform/text/hex.h"

namespace skarm::server {

std::string newToken() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string token;
  unsigned char bytes[64];
  while (token.size() < static_cast<size_t>(protocol::TokenLength)) {
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    for (unsigned char b : bytes) {
      // 248 = 4 * 62: dropping the top values keeps every character equally likely.
      if (b >= 248) continue;
      token += kAlphabet[b % 62];
      if (token.size() == static_cast<size_t>(protocol::TokenLength)) break;
    }
  }
  return token;
}

namespace {

// Fetched once: with EVP_sha256() every digest looks the algorithm up again, under a lock
// that every I/O thread hashing a login's token takes.
const EVP_MD* sha256() {
  static EVP_MD* const kFetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
  return kFetched ? kFetched : EVP_sha256();
}

}  // namespace

std::string tokenHash(std::string_view token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(token.data(), token.size(), digest, &length, sha256(), nullptr);
  return hexBytes({digest, length});
}

std::string newBattleSeed() {
  unsigned char bytes[16];
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    bool zero = true;
    for (unsigned char b : bytes) zero = zero && b == 0;
    if (zero) continue;
    return hexBytes(bytes);
  }
  return {};
}

uint64_t secureRandom64() {
  uint64_t v = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v);
  return v;
}

}  // namespace skarm::server
