// Preloaded into `skarm verify` by the replay tests: every C library math function whose last
// bit may differ between C libraries, counted as it is called and then passed on. The game
// defines its own float sine family, which the dynamic linker binds before these; a count
// printed here is a call on the battle path that bypassed the game's own math.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMax = 96;
const char* names[kMax];
long counts[kMax];
int used;

void report() {
  for (int i = 0; i < used; ++i)
    if (counts[i]) fprintf(stderr, "libm-call %s %ld\n", names[i], counts[i]);
}

void count(int* slot, const char* name) {
  if (*slot < 0) {
    if (used == 0) atexit(report);
    if (used >= kMax) return;
    names[used] = name;
    *slot = used++;
  }
  ++counts[*slot];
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
#define BOTH1(name) ONE(double, name) ONE(float, name##f)
#define BOTH2(name) TWO(double, name) TWO(float, name##f)

// clang-format off
BOTH1(sin)
BOTH1(cos)
BOTH1(tan)
BOTH1(asin)
BOTH1(acos)
BOTH1(atan)
BOTH1(sinh)
BOTH1(cosh)
BOTH1(tanh)
BOTH1(asinh)
BOTH1(acosh)
BOTH1(atanh)
BOTH1(exp)
BOTH1(exp2)
BOTH1(expm1)
BOTH1(log)
BOTH1(log2)
BOTH1(log10)
BOTH1(log1p)
BOTH1(cbrt)
BOTH1(erf)
BOTH1(erfc)
BOTH1(tgamma)
BOTH1(lgamma)
BOTH2(atan2)
BOTH2(pow)
BOTH2(hypot)
// clang-format on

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
