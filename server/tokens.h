// Account tokens: drawn from the operating system's secure source, kept only as hashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skarm::server {

// 30 characters from [A-Za-z0-9]; empty if the secure source failed.
std::string newToken();

// SHA-256 of the token's bytes as 64 lower-case hex digits: what the database keeps.
std::string tokenHash(std::string_view token);
// A battle's seed: the random source's whole state, 128 bits from the secure source, as 32
// lower-case hex digits (never all zero); "" when that source failed.
std::string newBattleSeed();

// Secure random 64 bits, for seeding the prize draws.
uint64_t secureRandom64();

}  // namespace skarm::server
