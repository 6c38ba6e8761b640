/*
 * Writes a recording into one folder: events go as text lines through a buffered stream to
 * trace.txt, and each screen becomes a numbered file of its own. The folder is held open by
 * descriptor, and files are made and removed relative to it. The first failure, wherever it
 * happens, ends in one place that stores the reason. From then on the stored reason turns trace
 * lines, flushes and snapshots into no-ops, so callers need not check after each event.
 */
#include "platform/pc/recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/models/text/text_snapshot.h"
#include "platform/models/video/png_encoder.h"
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
  // Four digits at least, matching the padding of snapshot names: 0007.png and 12345.txt count as
  // a recording, 007.png does not.
  return p - name >= 4 && (std::strcmp(p, ".txt") == 0 || std::strcmp(p, ".png") == 0);
}

// The first name in the folder that belongs to a recording, or "" when there is none.
std::string recording_in(int dir_fd) {
  // closedir also closes the descriptor given to fdopendir, so the search works on a duplicate and
  // the caller's stays open for making files.
  int fd = dup(dir_fd);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    return "";
  }
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (is_recording_name(entry->d_name)) {
      // Copied before closedir, because the entry's name lives in the directory stream.
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Carries on after short writes and interruptions until every byte is out. On false, errno holds
// the reason; a write of zero bytes sets none, so a full disk is given as the cause.
bool write_all(int fd, std::string_view bytes) {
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

}  // namespace

std::unique_ptr<Recorder> Recorder::open(const std::string& dir, std::string& error) {
  const std::string shown = messages::printable(dir);
  // A name that already exists is accepted here even if it is not a folder; O_DIRECTORY in the
  // open below turns that case away.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the recording folder " + shown + ": " + std::strerror(errno);
    return nullptr;
  }
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    error = "cannot open the recording folder " + shown + ": " + std::strerror(errno);
    return nullptr;
  }
  // Looked for before trace.txt is made, or the new trace itself would be found as an earlier
  // recording.
  if (std::string found = recording_in(dir_fd); !found.empty()) {
    error = "the folder " + shown + " already holds a recording (" + messages::printable(found) +
            "); record into a new or an empty folder";
    close(dir_fd);
    return nullptr;
  }
  int trace_fd = create_new_file(dir_fd, "trace.txt");
  // Once fdopen succeeds the stream owns the descriptor, and closing the stream closes both. Only
  // when it fails must the descriptor be closed by hand.
  std::FILE* trace = trace_fd >= 0 ? fdopen(trace_fd, "w") : nullptr;
  if (trace == nullptr) {
    error = "cannot make " + shown + "/trace.txt: " + std::strerror(errno);
    if (trace_fd >= 0) close(trace_fd);
    close(dir_fd);
    return nullptr;
  }
  // The constructor is private, so make_unique could not call it. The recorder now owns both the
  // folder descriptor and the stream.
  return std::unique_ptr<Recorder>(new Recorder(dir, dir_fd, trace));
}

Recorder::~Recorder() {
  std::fclose(trace_);
  close(dir_fd_);
}

void Recorder::flush() {
  // Trace lines sit in the stream's buffer, so a full disk may go unnoticed by fprintf and show
  // only here.
  if (complete() && std::fflush(trace_) != 0) failed("trace.txt", errno);
}

void Recorder::source_line(const char* file, int number) {
  // Only the pointer to the file name is kept, not its text, so the name must stay valid until
  // another replaces it or a new demonstration begins.
  if (number == line_number_ && line_file_ != nullptr && std::strcmp(file, line_file_) == 0) return;
  line_file_ = file;
  line_number_ = number;
  line("line %s %d\n", file, number);
}

void Recorder::created(bool array, std::size_t bytes, const void* address) {
  line("%s %zu 0x%" PRIxPTR "\n", array ? "new[]" : "new", bytes,
       reinterpret_cast<std::uintptr_t>(address));
}

void Recorder::released(bool array, const void* address) {
  line("%s 0x%" PRIxPTR "\n", array ? "delete[]" : "delete",
       reinterpret_cast<std::uintptr_t>(address));
}

void Recorder::member(const char* class_name, const void* object, const char* name,
                      std::initializer_list<int> args) {
  char values[96] = "";
  std::size_t used = 0;
  for (int value : args) {
    int n = std::snprintf(values + used, sizeof values - used, " %d", value);
    // The next number overwrites the terminating zero at the end of the text so far. An int needs
    // at most 12 characters with its space, so seven arguments always fit in the 96 bytes.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof values - used) break;
    used += static_cast<std::size_t>(n);
  }
  line("%s 0x%" PRIxPTR " %s%s\n", class_name, reinterpret_cast<std::uintptr_t>(object), name,
       values);
}

void Recorder::member_value(const char* class_name, const void* object, const char* name,
                            int value) {
  line("%s 0x%" PRIxPTR " %s = %d\n", class_name, reinterpret_cast<std::uintptr_t>(object), name,
       value);
}

void Recorder::begin(const char* function) {
  // Forgetting the last line makes the next source line be written even if it is the same as
  // before, so the demonstration does not depend on a line recorded ahead of it.
  line_file_ = nullptr;
  line_number_ = 0;
  line("begin %s\n", function);
}

void Recorder::variable(const char* name, const char* type, const void* address,
                        std::size_t bytes) {
  line("variable %s %s 0x%" PRIxPTR " %zu\n", name, type, reinterpret_cast<std::uintptr_t>(address),
       bytes);
}

void Recorder::holds_number(const char* name, int element, long long value) {
  // A negative element means a plain variable: -1 with value 5 gives "holds a 5", while element 2
  // gives "holds a[2] 5".
  if (element < 0) {
    line("holds %s %lld\n", name, value);
  } else {
    line("holds %s[%d] %lld\n", name, element, value);
  }
}

void Recorder::holds_address(const char* name, int element, std::uintptr_t value) {
  if (element < 0) {
    line("holds %s 0x%" PRIxPTR "\n", name, value);
  } else {
    line("holds %s[%d] 0x%" PRIxPTR "\n", name, element, value);
  }
}

void Recorder::holds_in_block(const void* block, int element, std::uintptr_t value) {
  line("holds 0x%" PRIxPTR "[%d] 0x%" PRIxPTR "\n", reinterpret_cast<std::uintptr_t>(block),
       element, value);
}

void Recorder::members(const void* object, std::span<const long long> values) {
  char text[160] = "";
  std::size_t used = 0;
  for (long long value : values) {
    int n = std::snprintf(text + used, sizeof text - used, " %lld", value);
    // Same scheme as for arguments: a long long needs at most 21 characters with its space, so
    // seven values always fit in the 160 bytes.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text - used) break;
    used += static_cast<std::size_t>(n);
  }
  line("members 0x%" PRIxPTR "%s\n", reinterpret_cast<std::uintptr_t>(object), text);
}

void Recorder::failed(const std::string& name, int error) {
  // Only the first failure is kept and reported; later ones would merely follow from it.
  if (!complete()) return;
  try {
    // Stored before it is reported, so the recording counts as stopped even if the report itself
    // runs out of memory.
    failure_ =
        "cannot write " + messages::printable(dir_ + "/" + name) + ": " + std::strerror(error);
    messages::report("the recording stops here: " + failure_);
  } catch (const std::bad_alloc&) {
    // No memory even for the file's name: said without any.
    if (failure_.empty()) failure_ = "no memory";
    messages::report_without_memory("the recording stops here: no memory is left to write it");
  }
}

int Recorder::create_snapshot(const char* extension, std::string& name) {
  if (!complete()) return -1;
  char text[32];
  // Text and picture snapshots share one counter, raised before use, so names follow the order of
  // the key waits: 0001.txt, then 0002.png.
  std::snprintf(text, sizeof text, "%04d.%s", ++snapshots_, extension);
  name = text;
  int fd = create_new_file(dir_fd_, text);
  if (fd < 0) failed(name, errno);
  return fd;
}

// A snapshot that could not be written whole is not left behind half made.
void Recorder::finish_snapshot(int fd, const std::string& name, bool written) {
  // Saved at once, because close and unlinkat may both change errno before the reason is reported.
  int error = written ? 0 : errno;
  // Some file systems report a failed write only at close, so a failure there also makes the
  // snapshot incomplete.
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return;
  unlinkat(dir_fd_, name.c_str(), 0);
  failed(name, error);
}

void Recorder::snapshot(const TextScreen& screen) {
  std::string name;
  int fd = create_snapshot("txt", name);
  if (fd < 0) return;
  bool written = false;
  try {
    // The file already exists when the text is formatted. Catching a lack of memory here lets the
    // common ending close and remove it instead of leaking the descriptor.
    written = write_all(fd, format_text_snapshot(screen));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
  }
  finish_snapshot(fd, name, written);
}

void Recorder::snapshot(const Framebuffer& framebuffer) {
  std::string name;
  int fd = create_snapshot("png", name);
  if (fd < 0) return;
  bool written = false;
  try {
    // At the mode's own size, each pixel in the colour the palette gives it now.
    const std::vector<std::uint8_t> png =
        encode_png(framebuffer.view(), framebuffer.shown_colors());
    if (png.empty()) {
      errno = ENOMEM;  // the encoder fails only for want of memory
    } else {
      // The picture is complete in memory before its first byte is written.
      written = write_all(fd, {reinterpret_cast<const char*>(png.data()), png.size()});
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
  }
  finish_snapshot(fd, name, written);
}

}  // namespace platform
