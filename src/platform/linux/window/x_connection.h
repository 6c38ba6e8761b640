// Whether a connection to the X display completes in a bounded time. The X library waits for
// ever where it never does: an authority file (XAUTHORITY) that never ends (/dev/zero) or never
// opens (a FIFO), a server that accepts and never answers (a frozen X server, a stalled
// forward). The connection is tried first in a child process, which can be ended when the time
// is up; the window is opened only when the child's try has come to an end of its own.
#pragma once

#include <string>

namespace platform::x_connection {

// Long enough for a forward over a slow link, short enough to be told.
constexpr int kCompletesWithinMs = 5000;

// Tries a connection to the X display the environment names. Empty when the try ended in time,
// whether the server took it or refused it (the X library says which when the window opens), or
// when it could not be tried; else why the window will not open, in a few words.
std::string why_it_does_not_complete(int within_ms = kCompletesWithinMs);

}  // namespace platform::x_connection
