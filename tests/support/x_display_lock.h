// Displays started one at a time. An X session takes the first display number without a lock
// file; two started at the same moment can take the same one and then share a screen. The tests
// that start displays hold this lock while theirs starts, and let go once it holds its number.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace test {

class XDisplayLock {
 public:
  XDisplayLock() : fd_(open("/tmp/cpoint-x-display.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~XDisplayLock() {
    if (fd_ >= 0) close(fd_);  // closing lets go of the lock
  }
  XDisplayLock(const XDisplayLock&) = delete;
  XDisplayLock& operator=(const XDisplayLock&) = delete;

 private:
  int fd_;
};

}  // namespace test
