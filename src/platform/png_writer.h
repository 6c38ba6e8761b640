// Pictures of the graphics screen as PNG files.
#pragma once

#include "platform/framebuffer.h"

namespace platform {

// Writes the framebuffer at its own size, each pixel in the colour the palette gives it now, to
// `fd`, a file the caller has made and closes. Returns false, with errno saying why, if the file
// could not be written.
bool write_png(int fd, const Framebuffer& framebuffer);

}  // namespace platform
