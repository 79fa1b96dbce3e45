// What the store costs the frame loop: a save of one changed entry (the end-of-frame commit)
// and opening a store of 1,000 entries (start-up). Runs in a folder on the disk the store
// lives on (SKARM_BENCH_DIR, else the working folder), since a memory-backed temp folder
// would hide the sync.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/store/pref_store.h"
#include "platform/text/numbers.h"

namespace skarm {
namespace {

class BenchFolder {
 public:
  BenchFolder() {
    const char* base = std::getenv("SKARM_BENCH_DIR");
    std::string pattern = (std::filesystem::path(base && *base ? base : ".") / "skarm-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a benchmark folder");
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::unique_ptr<PrefStore> openOrThrow(const std::string& path) {
  std::string error;
  auto store = PrefStore::open(path, error);
  if (!store) throw std::runtime_error(error);
  return store;
}

// About what a played-in game holds: ciphered-looking keys and values, a few integers.
void fill(PrefStore& store, int count) {
  for (int i = 0; i < count; ++i) {
    const std::u16string key = u"key\x0011\xD800" + formatInt(i);
    if (i % 10 == 0) store.setInt(key, i);
    else store.setString(key, std::u16string(30, static_cast<char16_t>(0x40 + i % 50)) + formatInt(i));
  }
  store.save();
}

void BM_SaveOneChangedEntry(benchmark::State& state) {
  BenchFolder dir;
  auto store = openOrThrow(dir.file("prefs.db"));
  fill(*store, 1000);
  int32_t n = 0;
  for (auto _ : state) {
    store->setInt(u"trophies", ++n);
    if (!store->save()) state.SkipWithError(store->lastError().c_str());
  }
}
BENCHMARK(BM_SaveOneChangedEntry)->Unit(benchmark::kMicrosecond);

void BM_OpenStoreOf1000Entries(benchmark::State& state) {
  BenchFolder dir;
  const std::string path = dir.file("prefs.db");
  fill(*openOrThrow(path), 1000);
  for (auto _ : state) {
    auto store = openOrThrow(path);
    benchmark::DoNotOptimize(store->getInt(u"trophies"));
  }
}
BENCHMARK(BM_OpenStoreOf1000Entries)->Unit(benchmark::kMicrosecond);

void BM_ReadEntry(benchmark::State& state) {
  BenchFolder dir;
  auto store = openOrThrow(dir.file("prefs.db"));
  fill(*store, 1000);
  const std::u16string key = u"key\x0011\xD800" + formatInt(501);
  for (auto _ : state) benchmark::DoNotOptimize(store->getString(key));
}
BENCHMARK(BM_ReadEntry);

}  // namespace
}  // namespace skarm

BENCHMARK_MAIN();
