// The PC this program runs on: the text screen, the keyboard, the video memory, the display and
// the recording, owned by one object. The console and graphics libraries are free functions by
// nature; they forward to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/models/text/text_screen.h"
#include "platform/models/video/framebuffer.h"
#include "platform/pc/console_stream.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/recorder.h"
#include "platform/pc/settings.h"

namespace platform {

// What the graphics library keeps between calls.
struct GraphicsLibraryState {
  int result = 0;  // the code graphresult hands out
  bool installed = false;
  std::array<char, 96> message{};  // the buffer grapherrormsg hands out
};

class Machine {
 public:
  struct Hardware {
    AdapterKind adapter = AdapterKind::vga;
    std::unique_ptr<Display> display;  // none: nothing is shown
    // The display's, when it asks its terminal questions: it hears the terminal's replies.
    ReplyListener* reply_listener = nullptr;
    std::unique_ptr<KeySource> keys;
    std::unique_ptr<Recorder> recorder;  // none: nothing is recorded
    // Standard output is the console: what the program prints is written into the text screen.
    bool standard_output_on_screen = false;
    // Standard error is the screen the display shows: a report there is drawn over by the next
    // screen.
    bool standard_error_on_screen = false;
  };

  explicit Machine(Hardware hardware);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The PC of this process, put together from the environment at first use. A setting it does
  // not understand ends the process with status 2 before anything is drawn. Inline: every pixel
  // comes this way.
  static Machine& current() { return instance_ != nullptr ? *instance_ : boot(); }
  // The PC if it has been put together already, else nullptr.
  static Machine* booted() { return instance_; }
  // Puts another PC in place, shutting the old one down (tests, tools).
  static void install(std::unique_ptr<Machine> machine);

  TextScreen& screen() { return screen_; }
  // A key wait: the screen is shown and recorded, then one key code is read.
  std::uint8_t read_key();

  AdapterKind adapter() const { return adapter_; }
  // Video memory for a graphics mode; false when there is no memory for it.
  bool enter_graphics(int width_px, int height_px, const Palette& palette);
  // Back to text mode: the switch leaves the text screen blank.
  void leave_graphics();
  Framebuffer* framebuffer() { return framebuffer_ ? &*framebuffer_ : nullptr; }

  GraphicsLibraryState& graphics_library() { return graphics_library_; }
  Recorder* recorder() { return recorder_.get(); }

  // The start is over once the first key wait has shown the first screen: until then the PC is
  // not all there, and a want of memory ends the program (the boot sees to it).
  bool started() const { return started_; }

  // The last look at the screen, and the terminal given back. Runs once, at exit.
  void shutdown();

  // The status of a run that would have ended with 0 but whose recording stopped short.
  static constexpr int kIncompleteRecordingStatus = 3;
  // The PC's part in the end of the process, however it ends through exit(): the shutdown, once.
  // Returns the status to end with: `status`, or kIncompleteRecordingStatus for a run that would
  // end with 0 but whose recording stopped short.
  static int shut_down_at_exit(int status);

 private:
  static Machine& boot();

  static inline Machine* instance_ = nullptr;  // the one PC of this process

  void present();
  // The parts of a key wait, in their order: the screen shown (present), the snapshot of it and
  // the trace so far written, then keys waited for, and what comes meanwhile taken: the
  // terminal's replies, which are never keys, and the signal events.
  void record_key_wait();
  std::uint8_t wait_for_key();
  // The terminal's answer to something asked earlier; the screen shown again if it changes it.
  void take_reply(const TerminalReply& reply);
  // A resize or a continue: the display takes it, and the screen is shown again.
  void take_wake();
  // Writes what the program printed to standard output. What cannot be written (a full disk, a
  // device that fails) is lost: that is said once on standard error.
  void flush_standard_output();
  [[noreturn]] void end_of_input();
  // Runs a call of the display, which needs memory of its own; without it, what the call would
  // have shown is not shown, and the program goes on.
  template <typename Call>
  void on_display(Call call);

  AdapterKind adapter_;
  // The display owns its device (a terminal, a window); the keyboard's source may borrow it, so
  // the display is declared first and outlives the keyboard.
  std::unique_ptr<Display> display_;
  ReplyListener* reply_listener_;  // part of display_
  std::unique_ptr<Recorder> recorder_;
  TextScreen screen_;
  Keyboard keyboard_;
  std::optional<Framebuffer> framebuffer_;  // held in place: every pixel reaches it
  GraphicsLibraryState graphics_library_;
  std::unique_ptr<ConsoleStream> console_out_;  // standard output, while it is the console
  bool stderr_on_display_;                      // standard error is the screen the display shows
  std::string output_failure_;                  // why standard output could not be written
  bool started_ = false;
  bool shut_down_ = false;
};

}  // namespace platform
