// Reading `stty -a`: whether a mode is set, not negated.
#pragma once

#include <sstream>
#include <string>

namespace test {

inline bool stty_flag_set(const std::string& modes, const std::string& flag) {
  std::istringstream words(modes);
  for (std::string word; words >> word;)
    if (word == flag) return true;
  return false;
}

}  // namespace test
