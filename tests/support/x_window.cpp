/*
 * Each operation opens its own connection to the named display and closes it on return, so calls
 * share only the id and the place held in an XWindow. find_window walks the window tree to fill
 * that in, and the other operations act on it. If the display cannot be opened, find_window
 * returns nothing and the others do nothing. The place is a snapshot, so find the window again
 * once it has moved or changed size.
 */
#include "support/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <initializer_list>
#include <memory>

namespace test {
namespace {

// unique_ptr skips its deleter for null, so a failed open never reaches XCloseDisplay.
struct CloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

DisplayPtr open(const std::string& name) { return DisplayPtr(XOpenDisplay(name.c_str())); }

// A window without a title gives "", so a search for "" matches the first untitled viewable
// window.
std::string title_of(Display* d, Window w) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, w, &name) != 0 && name != nullptr) title = name;
  if (name != nullptr) XFree(name);
  return title;
}

// A window can go between listing it and asking about it; Xlib's own handler would end the test
// for that.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The viewable window with this title under `parent`, looked for down the tree: a window
// manager puts each client inside a frame of its own.
std::optional<Window> find_under(Display* d, Window parent, const std::string& title) {
  Window root_back = 0, parent_back = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A window that has gone fails here and counts as a branch without a match.
  if (XQueryTree(d, parent, &root_back, &parent_back, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a{};
    // A window is viewable only if its ancestors are mapped, so skipping an unmapped one with its
    // whole subtree loses no match.
    if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
    if (title_of(d, children[i]) == title)
      found = children[i];
    else
      found = find_under(d, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Sends the window manager a change of the window's state, as a pager or its own keys do.
void add_state(const std::string& display, const XWindow& window,
               std::initializer_list<const char*> states) {
  DisplayPtr d = open(display);
  if (!d) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(d.get(), "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  // The atoms fill l[1] and l[2], and l[3] is taken below, so pass at most two states. Full screen
  // passes one and leaves l[2] at 0.
  int i = 1;
  for (const char* state : states)
    event.xclient.data.l[i++] = static_cast<long>(XInternAtom(d.get(), state, False));
  event.xclient.data.l[3] = 1;  // asked by an application on the user's behalf
  // The event goes to the root with these masks because a window manager listens there; the window
  // field says which window is meant.
  XSendEvent(d.get(), DefaultRootWindow(d.get()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(d.get(), False);
}

}  // namespace

std::optional<XWindow> find_window(const std::string& display, const std::string& title) {
  DisplayPtr d = open(display);
  if (!d) return std::nullopt;
  // The handler belongs to the whole process, so it is put back below. The lookups between wait
  // for the server's reply, so their errors arrive while this one is in place.
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  std::optional<XWindow> found;
  Window root = DefaultRootWindow(d.get());
  if (std::optional<Window> w = find_under(d.get(), root, title)) {
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child = 0;
    if (XGetWindowAttributes(d.get(), *w, &a) != 0 &&
        XTranslateCoordinates(d.get(), *w, root, 0, 0, &x, &y, &child) != 0)
      found = XWindow{*w, x, y, a.width, a.height};
  }
  XSetErrorHandler(previous);
  return found;
}

void resize_window(const std::string& display, const XWindow& window, int width, int height) {
  DisplayPtr d = open(display);
  if (!d) return;
  XResizeWindow(d.get(), window.id, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d.get(), False);
}

void place_window(const std::string& display, const XWindow& window, int x, int y, int width,
                  int height) {
  DisplayPtr d = open(display);
  if (!d) return;
  XMoveResizeWindow(d.get(), window.id, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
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
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(d.get(), window.id, False, NoEventMask, &event);
  XSync(d.get(), False);
}

void destroy_window(const std::string& display, const XWindow& window) {
  DisplayPtr d = open(display);
  if (!d) return;
  XDestroyWindow(d.get(), window.id);
  XSync(d.get(), False);
}

void maximise_window(const std::string& display, const XWindow& window) {
  add_state(display, window, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
}

void make_window_full_screen(const std::string& display, const XWindow& window) {
  add_state(display, window, {"_NET_WM_STATE_FULLSCREEN"});
}

void point_at(const std::string& display, const XWindow& window) {
  DisplayPtr d = open(display);
  if (!d) return;
  // With the root as destination the coordinates are absolute: a 640 × 480 window at 100, 50 puts
  // the pointer at 420, 290.
  XWarpPointer(d.get(), None, DefaultRootWindow(d.get()), 0, 0, 0, 0, window.x + window.width / 2,
               window.y + window.height / 2);
  XSync(d.get(), False);
}

}  // namespace test
