// The PC of this process, put together from its environment at first use: on Linux the terminal,
// a window or standard input (linux_boot.cpp); in a web page its canvas and keyboard
// (web_boot.cpp). A build has one of them. A setting it does not understand ends the process with
// status 2 before anything is drawn.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace platform {

std::unique_ptr<Machine> boot_from_environment();

}  // namespace platform
