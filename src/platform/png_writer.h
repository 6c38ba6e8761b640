// Pictures of the graphics screen as PNG files.
#pragma once

#include <string>

#include "platform/framebuffer.h"

namespace platform {

// Writes the framebuffer at its own size, each pixel in the colour the palette gives it now.
// Returns false if the file could not be written.
bool write_png(const std::string& path, const Framebuffer& framebuffer);

}  // namespace platform
