/*
 * Keeps one trace file open for the recorder's lifetime and writes each screen snapshot to a
 * numbered file of its own beside it.
 */
#include "platform/recorder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/png_writer.h"
#include "platform/text_snapshot.h"

namespace platform {

std::unique_ptr<Recorder> Recorder::open(const std::string& dir, std::string& error) {
  // A folder that already exists is fine; parent folders are not created.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the recording folder " + dir + ": " + std::strerror(errno);
    return nullptr;
  }
  std::string path = dir + "/trace.txt";
  std::FILE* trace = std::fopen(path.c_str(), "ae");
  if (trace == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Recorder>(new Recorder(dir, trace));
}

Recorder::~Recorder() { std::fclose(trace_); }

// Both kinds of snapshot share the counter, so a text screen followed by a graphics one gives
// 0001.txt and 0002.png.
std::string Recorder::next_snapshot_path(const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "/%04d.%s", ++snapshots_, extension);
  return dir_ + name;
}

void Recorder::snapshot(const TextScreen& screen) {
  std::string path = next_snapshot_path("txt");
  // If the file cannot be opened the snapshot is skipped, though its number stays used.
  if (std::FILE* f = std::fopen(path.c_str(), "we")) {
    std::string text = format_text_snapshot(screen);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

void Recorder::snapshot(const Framebuffer& framebuffer) {
  write_png(next_snapshot_path("png"), framebuffer);
}

}  // namespace platform
