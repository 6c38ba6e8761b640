#include "platform/pc/recorder.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/models/text/text_snapshot.h"
#include "platform/models/video/png_encoder.h"
#include "platform/pc/messages.h"

namespace platform {
namespace {

// Lines are held and written in one go once this many bytes are waiting, and at each key wait.
constexpr std::size_t kHeldBytes = 4096;

}  // namespace

std::unique_ptr<Recorder> Recorder::open(const std::string& dir, std::string& error) {
  std::unique_ptr<RecordingFiles> files = open_recording_folder(dir, error);
  if (files == nullptr) return nullptr;
  return std::make_unique<Recorder>(std::move(files));
}

Recorder::Recorder(std::unique_ptr<RecordingFiles> files) : files_(std::move(files)) {
  if (listener_ != nullptr) listener_->recording_started(*this);
}

Recorder::~Recorder() {
  if (listener_ != nullptr) listener_->recording_ended(*this);
  flush();
}

void Recorder::write_line(std::string_view text) {
  if (!complete()) return;
  try {
    held_.append(text);
    held_ += '\n';
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return;
  }
  if (held_.size() >= kHeldBytes) flush();
}

void Recorder::event(const char* word, std::initializer_list<int> numbers) {
  char text[64];
  char* at = text;
  char* const end = text + sizeof text;
  const std::size_t length = std::strlen(word);
  if (length >= sizeof text) return;
  std::memcpy(at, word, length);
  at += length;
  for (int n : numbers) {
    if (end - at < 13) break;  // a blank and an int's digits
    *at++ = ' ';
    at = std::to_chars(at, end, n).ptr;
  }
  write_line({text, static_cast<std::size_t>(at - text)});
}

void Recorder::flush() {
  if (!complete() || held_.empty()) return;
  if (!files_->append_trace(held_)) failed("trace.txt", errno);
  held_.clear();
}

void Recorder::failed(const std::string& name, int error) {
  if (!complete()) return;
  held_.clear();
  try {
    failure_ = "cannot write " + messages::printable(files_->folder() + "/" + name) + ": " +
               std::strerror(error);
    messages::report("the recording stops here: " + failure_);
  } catch (const std::bad_alloc&) {
    // No memory even for the file's name: said without any.
    if (failure_.empty()) failure_ = "no memory";
    messages::report_without_memory("the recording stops here: no memory is left to write it");
  }
}

void Recorder::write_snapshot(const char* extension, std::string_view bytes) {
  if (!complete()) return;
  // The trace so far first, so that the trace and the snapshots stop at the same moment.
  flush();
  if (!complete()) return;
  char name[32];
  std::snprintf(name, sizeof name, "%04d.%s", ++snapshots_, extension);
  if (!files_->write_new_file(name, bytes)) failed(name, errno);
}

void Recorder::snapshot(const TextScreen& screen) {
  if (!complete()) return;
  try {
    write_snapshot("txt", format_text_snapshot(screen));
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

void Recorder::snapshot(const Framebuffer& framebuffer) {
  if (!complete()) return;
  try {
    // At the mode's own size, each pixel in the colour the palette gives it now.
    const std::vector<std::uint8_t> png =
        encode_png(framebuffer.view(), framebuffer.shown_colors());
    if (png.empty()) return out_of_memory();  // the encoder fails only for want of memory
    write_snapshot("png", {reinterpret_cast<const char*>(png.data()), png.size()});
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

}  // namespace platform
