// What every fuzz target shares: the entry point libFuzzer calls, the way a target says an
// invariant broke, and a private folder for targets that need files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace skarm::fuzz {

// A broken invariant is a crash for the fuzzer, with the reason on stderr.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

#define SKARM_FUZZ_CHECK(condition)                      \
  do {                                                   \
    if (!(condition)) ::skarm::fuzz::broken(#condition); \
  } while (false)

// A folder of this process's own, made once, in memory where the machine has it.
std::filesystem::path scratchDir(const std::string& tag);

}  // namespace skarm::fuzz
