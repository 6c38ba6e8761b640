#include "platform/linux/window/x_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

#include "platform/pc/messages.h"

namespace platform::x_errors {
namespace {

// The X library keeps one handler of each kind for the whole process, called with no data of
// ours: what they learn is kept here, for the one window of the process.
std::atomic<bool> gone{false};

int request_failed(Display*, XErrorEvent*) {
  gone = true;
  return 0;  // the X library goes on; the key wait ends at its next look
}

// The X library ends the process if this returns: the program ends here, as it would at the end
// of the keyboard's input. exit() runs the PC's last look, which asks nothing of the server now,
// and flushes the recording.
int connection_lost(Display*) {
  gone = true;
  messages::report("the keyboard's input has ended: the window's display has gone");
  std::exit(2);
}

}  // namespace

void take_over() {
  // The X library SDL loaded, if it did: a window on Wayland has none, and none is loaded here.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  auto set_error_handler =
      reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  auto set_io_error_handler =
      reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  if (set_error_handler != nullptr) set_error_handler(request_failed);
  if (set_io_error_handler != nullptr) set_io_error_handler(connection_lost);
  // The handle stays open, as SDL's own does: the handlers live in the library.
}

bool window_gone() { return gone; }

}  // namespace platform::x_errors
