/*
 * Polls the key descriptor and an optional wake descriptor, and turns the outcome into one status
 * per call, appending at most 4096 bytes.
 */
#include "platform/linux/terminal/fd_key_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

KeySource::Status FdKeySource::read(Input input, int timeout_ms) {
  pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
  nfds_t count = wake_.get() >= 0 ? 2 : 1;
  int ready = poll(fds, count, timeout_ms);
  if (ready < 0) return errno == EINTR ? Status::wake : Status::end;
  if (ready == 0) return Status::timeout;
  const bool woken = count == 2 && (fds[1].revents & POLLIN) != 0;
  // Hangups and errors count as readable, so the read below meets them and can report the end.
  const bool readable = (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  // With both ready on two calls running, the first returns wake and sets woke_last_; the second
  // passes by, reads keys and clears it.
  if (woken && (!readable || !woke_last_)) {
    woke_last_ = readable;
    return Status::wake;
  }
  if (!readable) return Status::timeout;
  woke_last_ = false;

  std::uint8_t buffer[4096];
  ssize_t n;
  do {
    n = ::read(fd_.get(), buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Status::timeout;
  if (n <= 0) return Status::end;  // end of file, or the terminal hung up (EIO)
  input.bytes.insert(input.bytes.end(), buffer, buffer + n);
  return Status::data;
}

}  // namespace platform
