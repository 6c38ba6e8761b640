// The PC of this process, put together from its environment at first use: on Linux the terminal,
// a window or standard input (linux_boot.cpp); in a web page its canvas and keyboard
// (web_boot.cpp). A build has one of them.
//
// Both functions here are declared in the pc layer and defined by the build's top layer above
// it: seams where the pc calls up, found by the linker (the platform is linked as a group),
// never by an include. console_stream.h holds the third.
#pragma once

#include <memory>

#include "platform/pc/machine.h"

namespace platform {

// A setting it does not understand ends the process with status 2 before anything is drawn.
std::unique_ptr<Machine> boot_from_environment();

// Machine::shut_down_at_exit runs when the process ends through exit() or a return from main,
// however many times this is asked for. It is told the status where the C library tells it.
void shut_down_at_exit_once();

}  // namespace platform
