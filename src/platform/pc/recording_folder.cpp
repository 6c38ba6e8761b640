#include "platform/pc/recording_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/pc/messages.h"

namespace platform {
namespace {

// A new regular file in the folder. O_EXCL makes it new: a name that is taken, by a file, a
// link (even one that leads nowhere), a FIFO or a device, is an error, so the open can neither
// follow a link, nor overwrite anything, nor block.
int create_new_file(int dir_fd, const char* name) {
  return openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// trace.txt, or a snapshot's name: digits, then .txt or .png.
bool is_recording_name(const char* name) {
  if (std::strcmp(name, "trace.txt") == 0) return true;
  const char* p = name;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return p - name >= 4 && (std::strcmp(p, ".txt") == 0 || std::strcmp(p, ".png") == 0);
}

// The first name in the folder that belongs to a recording, or "" when there is none.
std::string recording_in(int dir_fd) {
  int fd = dup(dir_fd);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    return "";
  }
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (is_recording_name(entry->d_name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The largest file the process may write (RLIMIT_FSIZE), or -1 for no limit. A write past it
// would raise SIGXFSZ, whose default ends the process.
off_t file_size_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<off_t>(limit.rlim_cur);
}

// Writes all of `bytes` from `offset`, or fails with errno set (EFBIG where the file size limit,
// -1 for none, would be passed, before anything is written past it).
bool write_all_at(int fd, off_t offset, std::string_view bytes, off_t limit) {
  if (limit >= 0 && offset + static_cast<off_t>(bytes.size()) > limit) {
    errno = EFBIG;
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class RecordingFolder final : public RecordingFiles {
 public:
  RecordingFolder(std::string dir, int dir_fd, int trace_fd)
      : dir_(std::move(dir)), dir_fd_(dir_fd), trace_fd_(trace_fd) {}
  ~RecordingFolder() override {
    close(trace_fd_);
    close(dir_fd_);
  }
  RecordingFolder(const RecordingFolder&) = delete;
  RecordingFolder& operator=(const RecordingFolder&) = delete;

  bool append_trace(std::string_view lines) override {
    if (write_all_at(trace_fd_, trace_bytes_, lines, limit_)) {
      trace_bytes_ += static_cast<off_t>(lines.size());
      return true;
    }
    // What part of the lines did go in is taken out again: the trace ends in a whole line.
    const int error = errno;
    if (ftruncate(trace_fd_, trace_bytes_) == 0) lseek(trace_fd_, trace_bytes_, SEEK_SET);
    errno = error;
    return false;
  }

  bool write_new_file(const std::string& name, std::string_view bytes) override {
    int fd = create_new_file(dir_fd_, name.c_str());
    if (fd < 0) return false;
    bool written = write_all_at(fd, 0, bytes, limit_);
    int error = written ? 0 : errno;
    if (close(fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (written) return true;
    unlinkat(dir_fd_, name.c_str(), 0);
    errno = error;
    return false;
  }

  const std::string& folder() const override { return dir_; }

 private:
  std::string dir_;
  int dir_fd_;
  int trace_fd_;
  off_t trace_bytes_ = 0;
  off_t limit_ = file_size_limit();  // as the process was started, read once
};

}  // namespace

std::unique_ptr<RecordingFiles> open_recording_folder(const std::string& dir, std::string& error) {
  const std::string shown = messages::printable(dir);
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the recording folder " + shown + ": " + std::strerror(errno);
    return nullptr;
  }
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    error = "cannot open the recording folder " + shown + ": " + std::strerror(errno);
    return nullptr;
  }
  if (std::string found = recording_in(dir_fd); !found.empty()) {
    error = "the folder " + shown + " already holds a recording (" + messages::printable(found) +
            "); record into a new or an empty folder";
    close(dir_fd);
    return nullptr;
  }
  int trace_fd = create_new_file(dir_fd, "trace.txt");
  if (trace_fd < 0) {
    error = "cannot make " + shown + "/trace.txt: " + std::strerror(errno);
    close(dir_fd);
    return nullptr;
  }
  return std::make_unique<RecordingFolder>(dir, dir_fd, trace_fd);
}

}  // namespace platform
