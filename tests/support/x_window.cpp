#include "support/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace test {
namespace {

struct CloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

DisplayPtr open(const std::string& name) { return DisplayPtr(XOpenDisplay(name.c_str())); }

std::string title_of(Display* d, Window w) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, w, &name) != 0 && name != nullptr) title = name;
  if (name != nullptr) XFree(name);
  return title;
}

}  // namespace

std::optional<XWindow> find_window(const std::string& display, const std::string& title) {
  DisplayPtr d = open(display);
  if (!d) return std::nullopt;
  Window root = DefaultRootWindow(d.get());
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d.get(), root, &root_back, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<XWindow> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d.get(), children[i], &a) == 0 || a.map_state != IsViewable) continue;
    if (title_of(d.get(), children[i]) != title) continue;
    found = XWindow{children[i], a.x, a.y, a.width, a.height};
  }
  if (children != nullptr) XFree(children);
  return found;
}

void resize_window(const std::string& display, const XWindow& window, int width, int height) {
  DisplayPtr d = open(display);
  if (!d) return;
  XResizeWindow(d.get(), window.id, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d.get(), False);
}

void close_window(const std::string& display, const XWindow& window) {
  DisplayPtr d = open(display);
  if (!d) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d.get(), window.id, False, NoEventMask, &event);
  XSync(d.get(), False);
}

void point_at(const std::string& display, const XWindow& window) {
  DisplayPtr d = open(display);
  if (!d) return;
  XWarpPointer(d.get(), None, DefaultRootWindow(d.get()), 0, 0, 0, 0, window.x + window.width / 2,
               window.y + window.height / 2);
  XSync(d.get(), False);
}

}  // namespace test
