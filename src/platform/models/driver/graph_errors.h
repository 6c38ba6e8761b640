// The texts the graphics library gives for its error codes.
#pragma once

#include <span>
#include <string_view>

namespace platform {

// The text for `code` in `out`, cut to fit and ended with a null. It takes no memory, so that a
// want of memory can still be reported.
void write_graph_error_text(int code, std::string_view driver_file, std::string_view font_file,
                            std::span<char> out);

}  // namespace platform
