// The game's settings file as anyone may write it: a clear refusal or settings that hold
// what the game relies on (a 40-character ASCII key, a positive checksum factor).
#include <fstream>

#include "core/settings.h"
#include "fuzz_target.h"

using namespace skarm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kPath = (skarm::fuzz::scratchDir("settings") / "settings.toml").string();
  std::ofstream(kPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Settings settings = Settings::defaults();
  std::string error;
  if (!loadSettingsFile(kPath, settings, error)) {
    SKARM_FUZZ_CHECK(!error.empty());
    return 0;
  }
  SKARM_FUZZ_CHECK(settings.keyEncryptStorage.size() == 40);
  SKARM_FUZZ_CHECK(settings.EventChecksumFactor > 0);
  SKARM_FUZZ_CHECK(!settings.ServerBaseUrl.empty());
  return 0;
}
