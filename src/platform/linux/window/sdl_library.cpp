#include "platform/linux/window/sdl_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";
// Where the library comes from, for the line that says it is missing.
constexpr const char* kSdlPackage = "libsdl2-2.0-0";

struct Loaded {
  SdlLibrary library;
  std::string error;  // empty when it loaded
};

Loaded load() {
  Loaded loaded;
  void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // The advice first: a long path in the loader's words is shortened in the message.
    loaded.error =
        std::string("SDL2 does not load (install the package ") + kSdlPackage + "): " + dlerror();
    return loaded;
  }
#define CPOINT_SDL_RESOLVE(name)                                                   \
  loaded.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (loaded.library.name == nullptr && loaded.error.empty())                      \
    loaded.error = std::string(kSdlSoname) + " has no " #name;
  CPOINT_SDL_FUNCTIONS(CPOINT_SDL_RESOLVE)
#undef CPOINT_SDL_RESOLVE
  return loaded;
}

}  // namespace

const SdlLibrary* sdl_library(std::string& error) {
  // load() runs once, so a failure is kept too: later calls give the same error without trying
  // again.
  static const Loaded loaded = load();  // the handle stays open: SDL's own threads may run on
  if (!loaded.error.empty()) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace platform
