// Put in front of a program with LD_PRELOAD: its memory runs out for good after a number of
// allocations, so that a test can make each allocation in turn the first that fails. The C
// library's own allocator stays underneath; the program is not changed.
//   MEMORY_RUNS_OUT_AFTER=N   the first N allocations succeed, none after them
//   MEMORY_COUNT_FILE=PATH    at a normal end, how many allocations were asked for
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The C library's allocator itself, under the name it also goes by.
extern "C" void* __libc_malloc(std::size_t size);  // NOLINT(bugprone-reserved-identifier)

namespace {

long g_left = -1;  // allocations still to succeed; below zero, all of them
long g_asked = 0;
bool g_read = false;

void read_settings() {
  g_read = true;
  if (const char* after = std::getenv("MEMORY_RUNS_OUT_AFTER")) g_left = std::atol(after);
}

struct CountAtTheEnd {
  ~CountAtTheEnd() {
    const char* path = std::getenv("MEMORY_COUNT_FILE");
    if (path == nullptr) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char text[32];
    int n = std::snprintf(text, sizeof text, "%ld\n", g_asked);
    ssize_t ignored = write(fd, text, static_cast<std::size_t>(n));
    (void)ignored;
    close(fd);
  }
} g_count_at_the_end;

}  // namespace

extern "C" void* malloc(std::size_t size) {
  if (!g_read) read_settings();
  ++g_asked;
  if (g_left == 0) {
    errno = ENOMEM;
    return nullptr;
  }
  if (g_left > 0) --g_left;
  return __libc_malloc(size);
}
