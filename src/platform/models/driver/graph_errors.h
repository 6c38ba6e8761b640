// The texts the graphics library gives for its error codes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string graph_error_text(int code, std::string_view driver_file, std::string_view font_file);

}  // namespace platform
