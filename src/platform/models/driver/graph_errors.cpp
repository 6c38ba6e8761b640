#include "platform/models/driver/graph_errors.h"

namespace platform {

std::string graph_error_text(int code, std::string_view driver_file, std::string_view font_file) {
  switch (code) {
    case 0: return "No error";
    case -1: return "(BGI) graphics not installed";
    case -2: return "Graphics hardware not detected";
    case -3: return "Device driver file not found (" + std::string(driver_file) + ")";
    case -4: return "Invalid device driver file (" + std::string(driver_file) + ")";
    case -5: return "Not enough memory to load driver";
    case -6: return "Out of memory in scan fill";
    case -7: return "Out of memory in flood fill";
    case -8: return "Font file not found (" + std::string(font_file) + ")";
    case -9: return "Not enough memory to load font";
    case -10: return "Invalid graphics mode for selected driver";
    case -11: return "Graphics error";
    case -12: return "Graphics I/O error";
    case -13: return "Invalid font file (" + std::string(font_file) + ")";
    case -14: return "Invalid font number";
    case -16: return "Invalid Printer Initialize";
    case -17: return "Printer Module Not Linked";
    case -18: return "Invalid File Version Number";
    default:
      // The code as the PC's 16-bit unsigned number: -15 shows as 65521.
      return "Graphics error (" + std::to_string(static_cast<unsigned>(code) & 0xFFFFu) + ")";
  }
}

}  // namespace platform
