// Standard output when it is the console, the very screen the display shows. On the PC what
// printf writes reaches the screen through the BIOS teletype: it becomes part of the text screen,
// and whatever draws the screen again draws it too.
//
// A build has one way of doing it: on Linux a C stream of its own stands for stdout
// (console_stream.cpp); on a web page the page hands each byte over (web_console_stream.cpp).
// take_standard_output is declared here, in the pc layer, and defined by the build's top layer
// above it: one of the seams where the pc calls up, found by the linker, never by an include
// (boot.h holds the other two).
#pragma once

#include <memory>

#include "platform/models/text/text_screen.h"

namespace platform {

class ConsoleStream {
 public:
  // Standard output written into `screen` from now on, unbuffered as the PC's console is, through
  // the teletype, "\n" as CR LF; what it was before once the stream is destroyed. nullptr when
  // the C library has no memory to make it so.
  static std::unique_ptr<ConsoleStream> take_standard_output(TextScreen& screen);
  virtual ~ConsoleStream() = default;
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

 protected:
  ConsoleStream() = default;
};

}  // namespace platform
