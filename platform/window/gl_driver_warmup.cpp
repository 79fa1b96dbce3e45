#include "platform/window/gl_driver_warmup.h"

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)

#include <SDL_egl.h>
#include <dlfcn.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace skarm {

namespace {

// A display of its own on the surfaceless platform: it needs neither a window nor a screen,
// and initialising it loads the same driver library that any window's display then uses
// (the loader keeps one copy of a library however many displays hold it). It makes no
// context: a software driver starts a thread per core for each one, which on a busy machine
// cost the window more than warming its shader compiler saved.
struct Warmup {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;  // under mutex: a window holds the driver, or the run ends
};

std::mutex warmupMutex;
Warmup* warmup = nullptr;  // under warmupMutex
bool started = false;      // under warmupMutex: once per run

bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length)
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

template <typename F>
F symbol(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

struct Egl {
  PFNEGLQUERYSTRINGPROC queryString = nullptr;
  PFNEGLGETPLATFORMDISPLAYPROC getPlatformDisplay = nullptr;
  PFNEGLINITIALIZEPROC initialize = nullptr;
  PFNEGLTERMINATEPROC terminate = nullptr;
  PFNEGLRELEASETHREADPROC releaseThread = nullptr;

  bool find(void* library) {
    queryString = symbol<PFNEGLQUERYSTRINGPROC>(library, "eglQueryString");
    getPlatformDisplay = symbol<PFNEGLGETPLATFORMDISPLAYPROC>(library, "eglGetPlatformDisplay");
    initialize = symbol<PFNEGLINITIALIZEPROC>(library, "eglInitialize");
    terminate = symbol<PFNEGLTERMINATEPROC>(library, "eglTerminate");
    releaseThread = symbol<PFNEGLRELEASETHREADPROC>(library, "eglReleaseThread");
    return queryString && getPlatformDisplay && initialize && terminate && releaseThread;
  }
};

void warm(Warmup& w) {
  // Through the loader, so a machine without EGL simply skips this; the game links no EGL.
  void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  Egl egl;
  EGLDisplay display = EGL_NO_DISPLAY;
  if (library && egl.find(library) &&
      hasExtension(egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
    display = egl.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display != EGL_NO_DISPLAY && !egl.initialize(display, &major, &minor)) display = EGL_NO_DISPLAY;
  }
  // The driver stays loaded until a window's display holds it too.
  {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.released.wait(lock, [&w] { return w.done; });
  }
  if (display != EGL_NO_DISPLAY) egl.terminate(display);
  if (library) {
    egl.releaseThread();
    dlclose(library);
  }
}

void release(Warmup& w) {
  std::lock_guard<std::mutex> lock(w.mutex);
  w.done = true;
  w.released.notify_all();
}

}  // namespace

void finishGlDriverWarmup() {
  Warmup* w = nullptr;
  {
    std::lock_guard<std::mutex> lock(warmupMutex);
    std::swap(w, warmup);
  }
  if (!w) return;
  release(*w);
  if (w->thread.joinable()) w->thread.join();
  delete w;
}

void startGlDriverWarmup() {
  std::lock_guard<std::mutex> lock(warmupMutex);
  if (started) return;
  started = true;
  // A way out that skips the caller's finish still lets the thread go before the process's
  // own clean-up starts.
  std::atexit(finishGlDriverWarmup);
  warmup = new Warmup;
  try {
    warmup->thread = std::thread(warm, std::ref(*warmup));
  } catch (const std::system_error&) {
    // No thread to spare: the window loads the driver itself, as it always could.
  }
}

void endGlDriverWarmup() {
  std::lock_guard<std::mutex> lock(warmupMutex);
  // The window does not wait: the thread lets the driver go once it is loaded.
  if (warmup) release(*warmup);
}

}  // namespace skarm

#else

namespace skarm {

// A page's WebGL and a phone's EGL come with the platform, already loaded.
void startGlDriverWarmup() {}
void endGlDriverWarmup() {}
void finishGlDriverWarmup() {}

}  // namespace skarm

#endif
