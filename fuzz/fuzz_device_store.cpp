// The device store's file as the disk gives it back: any bytes open as a store or are
// refused with a reason, and a store that opens can be read, written and saved.
#include <fstream>

#include "fuzz_target.h"
#include "platform/store/pref_store.h"

using namespace skarm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path kDir = skarm::fuzz::scratchDir("store");
  const std::filesystem::path file = kDir / "prefs.db";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix, ec);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string error;
  auto store = PrefStore::open(file.string(), error);
  if (!store) {
    SKARM_FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (const auto& entry : store->entries()) {
    SKARM_FUZZ_CHECK(store->hasKey(entry.key));
    if (!entry.isInt) SKARM_FUZZ_CHECK(store->getString(entry.key) == entry.text);
  }
  store->setString(u"fuzz", u"written");
  store->setInt(u"fuzzInt", 7);
  if (store->save()) SKARM_FUZZ_CHECK(store->getString(u"fuzz") == u"written" && store->getInt(u"fuzzInt") == 7);
  return 0;
}
