/*
 * Looks an error code up in a fixed table and formats its text straight into the caller's buffer,
 * adding a file name where the entry asks for one. A code without an entry gets a general text
 * with its number.
 */
#include "platform/models/driver/graph_errors.h"

#include <cstdio>

namespace platform {
namespace {

// What a text names after it, in parentheses.
enum class Names { nothing, driver_file, font_file };

struct ErrorText {
  const char* text;
  int code;
  Names names = Names::nothing;
};

constexpr ErrorText kTexts[] = {
    {"No error", 0},
    {"(BGI) graphics not installed", -1},
    {"Graphics hardware not detected", -2},
    {"Device driver file not found", -3, Names::driver_file},
    {"Invalid device driver file", -4, Names::driver_file},
    {"Not enough memory to load driver", -5},
    {"Out of memory in scan fill", -6},
    {"Out of memory in flood fill", -7},
    {"Font file not found", -8, Names::font_file},
    {"Not enough memory to load font", -9},
    {"Invalid graphics mode for selected driver", -10},
    {"Graphics error", -11},
    {"Graphics I/O error", -12},
    {"Invalid font file", -13, Names::font_file},
    {"Invalid font number", -14},
    {"Invalid Printer Initialize", -16},
    {"Printer Module Not Linked", -17},
    {"Invalid File Version Number", -18},
};

}  // namespace

void write_graph_error_text(int code, std::string_view driver_file, std::string_view font_file,
                            std::span<char> out) {
  // With no room even for the closing null, nothing is written.
  if (out.empty()) return;
  for (const ErrorText& e : kTexts) {
    if (e.code != code) continue;
    // For an entry that names nothing this picks the font file, but the branch below ignores it.
    std::string_view file = e.names == Names::driver_file ? driver_file : font_file;
    if (e.names == Names::nothing) {
      std::snprintf(out.data(), out.size(), "%s", e.text);
    } else {
      // The precision bounds the read, since a string_view need not end in a null. Code -3 with
      // EGAVGA.BGI gives "Device driver file not found (EGAVGA.BGI)".
      std::snprintf(out.data(), out.size(), "%s (%.*s)", e.text, static_cast<int>(file.size()),
                    file.data());
    }
    return;
  }
  // The code as the PC's 16-bit unsigned number: -15 shows as 65521.
  std::snprintf(out.data(), out.size(), "Graphics error (%u)",
                static_cast<unsigned>(code) & 0xFFFFu);
}

}  // namespace platform
