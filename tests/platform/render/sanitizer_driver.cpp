// For the sanitizer build: Mesa's software driver keeps some allocations for the life of the
// process and is unloaded before the leak check runs, which then cannot even name them. The
// driver stays loaded here so its own leaks can be told apart and set aside; leaks of the
// game's code are still reported.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>
#include <string>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\nleak:_dri.so\nleak:libLLVM\nleak:libglapi.so\nleak:libgbm.so\nleak:libdrm.so\n";
}

namespace {

__attribute__((constructor)) void keepTheGlDriverLoaded() {
  dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  dlopen("libglapi.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  for (const char* dir :
       {"/usr/lib/x86_64-linux-gnu/dri/", "/usr/lib/aarch64-linux-gnu/dri/", "/usr/lib64/dri/", "/usr/lib/dri/"})
    if (dlopen((std::string(dir) + "swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) break;
}

}  // namespace
#endif
