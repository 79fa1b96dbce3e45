// The server's policy file: a clear refusal, or a policy the server can run with.
#include <fstream>

#include "fuzz_target.h"
#include "server/policy.h"

using namespace skarm::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kPath = (skarm::fuzz::scratchDir("policy") / "policy.toml").string();
  std::ofstream(kPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Policy policy = Policy::defaults();
  std::string error;
  if (!loadPolicyFile(kPath, policy, error)) {
    SKARM_FUZZ_CHECK(!error.empty());
    return 0;
  }
  // 0 I/O threads means one per core.
  SKARM_FUZZ_CHECK(policy.httpThreads >= 0 && policy.httpThreads <= 256 && policy.maxBodyBytes > 0);
  SKARM_FUZZ_CHECK(policy.shopOffers.size() >= 3);
  return 0;
}
