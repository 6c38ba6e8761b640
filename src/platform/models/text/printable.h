// Whatever came from outside (a setting's value, a folder's name, the name the program was
// started by), as it may stand in a message: a message never hands the terminal a control byte,
// and a huge value does not flood the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::messages {

// Values longer than this are shown as their first and last characters around "...".
constexpr std::size_t kMaxShownBytes = 96;

// `value` as it may stand in a message: C0 controls, DEL and C1 controls as \xHH (a C1 control
// sent as UTF-8 as \u00HH), bytes that are not UTF-8 as \xHH, the rest as it is.
std::string printable(std::string_view value);

}  // namespace platform::messages
