#include "platform/pc/driver_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/models/driver/driver_file.h"

namespace platform {
namespace {

constexpr int kNotFound = -3;
constexpr int kInvalid = -4;
constexpr int kNoMemory = -5;
constexpr int kIoError = -12;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

LoadedFile load_driver_file(const std::string& path) {
  LoadedFile result;
  // Non-blocking, so that a FIFO put in the driver's place cannot stall the program.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    result.error = (errno == ENOENT || errno == ENOTDIR) ? kNotFound : kIoError;
    return result;
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = kIoError;  // a directory, a device: nothing a driver can be read from
    return result;
  }
  if (info.st_size == 0 || info.st_size > static_cast<off_t>(kDriverFileLimitBytes)) {
    result.error = kInvalid;
    return result;
  }
  auto size = static_cast<std::size_t>(info.st_size);
  // One byte more than the file should hold, to notice a file that grew since fstat.
  result.bytes.reset(new (std::nothrow) std::uint8_t[size + 1]);
  if (!result.bytes) {
    result.error = kNoMemory;
    return result;
  }
  std::size_t got = 0;
  while (got <= size) {
    ssize_t n = ::read(fd.get(), result.bytes.get() + got, size + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = kIoError;
      result.bytes.reset();
      return result;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == 0 || got > size) {
    result.error = kInvalid;  // emptied or grown while being read
    result.bytes.reset();
    return result;
  }
  result.size = got;
  return result;
}

}  // namespace platform
