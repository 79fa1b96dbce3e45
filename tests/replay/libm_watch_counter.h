// The call counter shared by the two watchers of the C library's math: the one preloaded into a
// dynamic `skarm` (libm_watch.cpp) and the one linked into the static arm64 `skarm`
// (libm_watch_wrap.cpp). Each program has one of them, so its counts are its own.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace libm_watch {

constexpr int kMax = 96;
inline const char* names[kMax];
inline long counts[kMax];
inline int used;

inline void report() {
  for (int i = 0; i < used; ++i)
    if (counts[i]) std::fprintf(stderr, "libm-call %s %ld\n", names[i], counts[i]);
}

// Counts a call of `name`, whose place in the table `*slot` keeps. At the first call of any,
// `reportAtExit()` says whether the counts go to standard error at exit.
inline void count(int* slot, const char* name, bool (*reportAtExit)()) {
  if (*slot < 0) {
    if (used == 0 && reportAtExit()) std::atexit(report);
    if (used >= kMax) return;
    names[used] = name;
    *slot = used++;
  }
  ++counts[*slot];
}

}  // namespace libm_watch
