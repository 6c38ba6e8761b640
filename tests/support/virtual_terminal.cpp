#include "support/virtual_terminal.h"

#include <cstdlib>
#include <vector>

namespace test {
namespace {

std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  if (params.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = params.find(';', start);
    std::string part(params.substr(start, semi == std::string_view::npos ? semi : semi - start));
    out.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return out;
}

}  // namespace

std::string VirtualTerminal::sgr(std::string_view params) {
  std::vector<int> p = numbers(params);
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == 0) {
      pen_ = platform::Cell{};
    } else if (p[i] == 39) {
      pen_.fg = platform::Cell{}.fg;  // the terminal's own colours: taken as black here
    } else if (p[i] == 49) {
      pen_.bg = platform::Cell{}.bg;
    } else if (p[i] == 5) {
      pen_.blink = true;
    } else if (p[i] == 25) {
      pen_.blink = false;
    } else if ((p[i] == 38 || p[i] == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      platform::Rgb c{static_cast<std::uint8_t>(p[i + 2]), static_cast<std::uint8_t>(p[i + 3]),
                      static_cast<std::uint8_t>(p[i + 4])};
      (p[i] == 38 ? pen_.fg : pen_.bg) = c;
      i += 4;
    } else {
      return "unexpected SGR " + std::string(params);
    }
  }
  return "";
}

std::string VirtualTerminal::csi(std::string_view params, char final_byte) {
  if (!params.empty() && params[0] == '?') {
    if (params == "?25h")
      cursor_visible_ = true;
    else if (params == "?25l")
      cursor_visible_ = false;
    else if (params == "?1049h")
      alternate_ = true;
    else if (params == "?1049l")
      alternate_ = false;
    else
      return "unexpected private mode " + std::string(params) + final_byte;
    return "";
  }
  std::vector<int> p = numbers(params);
  auto arg = [&p](std::size_t i, int fallback) {
    return i < p.size() && p[i] != 0 ? p[i] : fallback;
  };
  pending_wrap_ = false;
  switch (final_byte) {
    case 'H':
      row_ = std::min(arg(0, 1), rows_) - 1;
      col_ = std::min(arg(1, 1), cols_) - 1;
      return "";
    case 'C': col_ = std::min(col_ + arg(0, 1), cols_ - 1); return "";
    case 'J':
      if (arg(0, 0) != 2) return "unexpected erase " + std::string(params);
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) screen_.at(c, r) = platform::Cell{U' ', pen_.fg, pen_.bg};
      return "";
    case 'K':
      for (int c = col_; c < cols_; ++c)
        screen_.at(c, row_) = platform::Cell{U' ', pen_.fg, pen_.bg};
      return "";
    case 'm': return sgr(params);
    default: return "unexpected CSI " + std::string(params) + final_byte;
  }
}

std::string VirtualTerminal::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return "unexpected escape";
      std::size_t j = i + 2;
      while (j < bytes.size() && (static_cast<unsigned char>(bytes[j]) < 0x40 ||
                                  static_cast<unsigned char>(bytes[j]) > 0x7E))
        ++j;
      if (j >= bytes.size()) return "unterminated CSI";
      std::string error = csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
      if (!error.empty()) return error;
      i = j + 1;
    } else if (b == '\r') {
      col_ = 0;
      pending_wrap_ = false;
      ++i;
    } else if (b == '\n') {
      if (row_ + 1 < rows_)
        ++row_;
      else
        return "line feed on the bottom row would scroll";
      pending_wrap_ = false;
      ++i;
    } else if (b == '\a') {
      ++bells_;
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      return "unexpected control byte " + std::to_string(b);
    } else {
      char32_t c = b;
      int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      if (extra > 0) c = b & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k)
        c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      i += static_cast<std::size_t>(extra) + 1;
      if (pending_wrap_) {
        col_ = 0;
        if (row_ + 1 < rows_)
          ++row_;
        else
          return "wrap on the bottom row would scroll";
        pending_wrap_ = false;
      }
      screen_.at(col_, row_) = platform::Cell{c, pen_.fg, pen_.bg, pen_.blink};
      if (col_ + 1 < cols_)
        ++col_;
      else
        pending_wrap_ = true;
    }
  }
  return "";
}

}  // namespace test
