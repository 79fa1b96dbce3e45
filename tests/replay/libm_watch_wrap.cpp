// Linked into the statically linked arm64 game (app/CMakeLists.txt), where no library can be
// preloaded: every reference of the program and its static libraries to a C library math
// function whose last bit may differ between C libraries goes, by the linker's --wrap, through
// a counter here and then on to the C library's own. With SKARM_LIBM_WATCH set, the counts go
// to standard error at exit as `libm-call NAME COUNT`, as the preloaded watcher prints them;
// scripts/arm64-check.sh sets it for its re-runs of battles. The float sine family is the
// game's own (det_math.cpp) and not wrapped.
#include <cstdlib>

#include "tests/replay/libm_watch_counter.h"
#include "tests/replay/libm_watch_names.h"

namespace {

void count(int* slot, const char* name) {
  libm_watch::count(slot, name, [] { return std::getenv("SKARM_LIBM_WATCH") != nullptr; });
}

}  // namespace

extern "C" {

#define ONE(T, name)         \
  T __real_##name(T);        \
  T __wrap_##name(T x) {     \
    static int slot = -1;    \
    count(&slot, #name);     \
    return __real_##name(x); \
  }
#define TWO(T, name)            \
  T __real_##name(T, T);        \
  T __wrap_##name(T x, T y) {   \
    static int slot = -1;       \
    count(&slot, #name);        \
    return __real_##name(x, y); \
  }
#define OURS(T, name)
SKARM_LIBM_WATCHED(ONE, TWO, OURS, OURS)

void __real_sincos(double, double*, double*);
void __wrap_sincos(double x, double* s, double* c) {
  static int slot = -1;
  count(&slot, "sincos");
  __real_sincos(x, s, c);
}

}  // extern "C"
