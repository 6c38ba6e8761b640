// The X library's way out, replaced. When its connection to the X server is lost (the server
// gone) or a request fails (the window destroyed by another client), the X library ends the
// process itself, with status 1 and a message of its own, and the recording is left unflushed.
// In its place: a failed request counts as the window gone, so that the key wait ends as for a
// window the user closed; a lost connection ends the program at once, as a closed window does,
// with status 2 and one line of its own, the recording's files whole.
#pragma once

namespace platform::x_errors {

// Puts the handlers in place, when the window is on an X server (SDL has loaded the X library):
// once its window is open, for the rest of the process.
void take_over();

// A request on the window has failed, or the connection is lost: the window is not there any
// more, and nothing more may be asked of the server.
bool window_gone();

}  // namespace platform::x_errors
