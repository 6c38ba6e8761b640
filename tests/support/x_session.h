// A real X display for end-to-end tests: Xvfb, a program's window on it, keys by XTest, and
// screenshots.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/rgb.h"

namespace test {

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<platform::Rgb> pixels;
  const platform::Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

class XSession {
 public:
  XSession(int width_px, int height_px);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ready() const { return server_ > 0; }
  const std::string& display() const { return display_; }
  // Starts a program on the display (argv[0] a full path); it is killed with the session.
  void launch(const std::vector<std::string>& argv);
  // Types keys through the XTest extension, as a keyboard would.
  void key(const std::string& keysym);
  Screenshot screenshot() const;

 private:
  std::string display_;
  pid_t server_ = -1;
  std::vector<pid_t> children_;
};

}  // namespace test
