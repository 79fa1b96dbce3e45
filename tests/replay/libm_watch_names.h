// Every C library math function whose last bit may differ between C libraries, for the two
// watchers (libm_watch.cpp, preloaded into a dynamically linked game; libm_watch_wrap.cpp,
// linked into the statically linked arm64 game). WATCH1(T, name) takes one argument of type T,
// WATCH2(T, name) two; sincos and sincosf are each watcher's own.
// The float sine family (sinf ... atan2f) is marked WATCH_OURS: the game defines those names
// itself (platform/engine/det_math.cpp), so a call of one is a call of the game's own math.
// clang-format off
#define SKARM_LIBM_WATCHED(WATCH1, WATCH2, WATCH_OURS1, WATCH_OURS2) \
  WATCH1(double, sin) WATCH_OURS1(float, sinf) \
  WATCH1(double, cos) WATCH_OURS1(float, cosf) \
  WATCH1(double, tan) WATCH_OURS1(float, tanf) \
  WATCH1(double, asin) WATCH_OURS1(float, asinf) \
  WATCH1(double, acos) WATCH_OURS1(float, acosf) \
  WATCH1(double, atan) WATCH_OURS1(float, atanf) \
  WATCH1(double, sinh) WATCH1(float, sinhf) \
  WATCH1(double, cosh) WATCH1(float, coshf) \
  WATCH1(double, tanh) WATCH1(float, tanhf) \
  WATCH1(double, asinh) WATCH1(float, asinhf) \
  WATCH1(double, acosh) WATCH1(float, acoshf) \
  WATCH1(double, atanh) WATCH1(float, atanhf) \
  WATCH1(double, exp) WATCH1(float, expf) \
  WATCH1(double, exp2) WATCH1(float, exp2f) \
  WATCH1(double, expm1) WATCH1(float, expm1f) \
  WATCH1(double, log) WATCH1(float, logf) \
  WATCH1(double, log2) WATCH1(float, log2f) \
  WATCH1(double, log10) WATCH1(float, log10f) \
  WATCH1(double, log1p) WATCH1(float, log1pf) \
  WATCH1(double, cbrt) WATCH1(float, cbrtf) \
  WATCH1(double, erf) WATCH1(float, erff) \
  WATCH1(double, erfc) WATCH1(float, erfcf) \
  WATCH1(double, tgamma) WATCH1(float, tgammaf) \
  WATCH1(double, lgamma) WATCH1(float, lgammaf) \
  WATCH2(double, atan2) WATCH_OURS2(float, atan2f) \
  WATCH2(double, pow) WATCH2(float, powf) \
  WATCH2(double, hypot) WATCH2(float, hypotf)
// clang-format on
