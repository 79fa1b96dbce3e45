// Preloaded into `skarm verify` by the replay tests: every C library math function whose last
// bit may differ between C libraries, counted as it is called and then passed on. The game
// defines its own float sine family, which the dynamic linker binds before these; a count
// printed here is a call on the battle path that bypassed the game's own math.
#include <dlfcn.h>

#include "tests/replay/libm_watch_counter.h"
#include "tests/replay/libm_watch_names.h"

namespace {

void count(int* slot, const char* name) {
  libm_watch::count(slot, name, [] { return true; });
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

#define ONE(T, name)                         \
  T name(T x) {                              \
    static T (*real)(T);                     \
    static int slot = -1;                    \
    if (!real) real = next<T (*)(T)>(#name); \
    count(&slot, #name);                     \
    return real(x);                          \
  }
#define TWO(T, name)                            \
  T name(T x, T y) {                            \
    static T (*real)(T, T);                     \
    static int slot = -1;                       \
    if (!real) real = next<T (*)(T, T)>(#name); \
    count(&slot, #name);                        \
    return real(x, y);                          \
  }
SKARM_LIBM_WATCHED(ONE, TWO, ONE, TWO)

void sincos(double x, double* s, double* c) {
  static void (*real)(double, double*, double*);
  static int slot = -1;
  if (!real) real = next<void (*)(double, double*, double*)>("sincos");
  count(&slot, "sincos");
  real(x, s, c);
}

void sincosf(float x, float* s, float* c) {
  static void (*real)(float, float*, float*);
  static int slot = -1;
  if (!real) real = next<void (*)(float, float*, float*)>("sincosf");
  count(&slot, "sincosf");
  real(x, s, c);
}

}  // extern "C"
