// The program's messages on standard error. Whatever in them came from outside is shown escaped
// and shortened (printable.h).
#pragma once

#include <string_view>

#include "platform/models/text/printable.h"

namespace platform::messages {

// One line on standard error, "NAME: text", NAME being the program's own name made printable.
void report(std::string_view text);
// The same without taking any memory, for when none is left: the program's name is shown with
// every byte outside printable ASCII as \xHH, and shortened.
void report_without_memory(std::string_view text);
// A start the program refuses (a setting it does not understand, no terminal where one was asked
// for): the line, then status 2, before anything is drawn or recorded.
[[noreturn]] void refuse_to_start(std::string_view why);

}  // namespace platform::messages
