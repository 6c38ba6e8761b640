/*
 * Encodes the graphics screen completely in memory before writing it to the caller's descriptor,
 * so a failed encoding writes nothing.
 */
#include "platform/png_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/png_encoder.h"

namespace platform {

bool write_png(int fd, const Framebuffer& framebuffer) {
  const std::vector<std::uint8_t> bytes =
      encode_png(framebuffer.view(), framebuffer.shown_colors());
  if (bytes.empty()) {
    errno = ENOMEM;  // the encoder fails only for want of memory
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero bytes written sets no errno, yet the caller expects a reason there.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform
