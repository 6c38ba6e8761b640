// What a pane shows, as text: its rows without trailing blanks, and whether the main screen is up.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> screen_lines(const std::string& screen) {
  std::vector<std::string> out;
  std::istringstream in(screen);
  for (std::string l; std::getline(in, l);) out.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
  return out;
}

inline bool shows_main_screen(const std::string& screen) {
  return screen.find("Laboratornaya rabota   2") != std::string::npos &&
         screen.find("6 - Exit") != std::string::npos;
}

}  // namespace test
