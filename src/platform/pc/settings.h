// The platform's settings: the PC's hardware, chosen from the environment. The program itself
// reads none of them.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class DisplayKind { terminal, window, none };
enum class AdapterKind { vga, ega, none };
enum class GraphicsKind { automatic, kitty, sixel, blocks };

struct Settings {
  // Unset: the terminal if /dev/tty opens, else a window if a desktop is there, else none.
  std::optional<DisplayKind> display;
  AdapterKind adapter = AdapterKind::vga;
  GraphicsKind graphics = GraphicsKind::automatic;
  std::optional<std::string> record_dir;
};

struct SettingsResult {
  Settings settings;
  std::string error;  // empty when every setting was understood
};

using EnvironmentLookup = std::function<const char*(const char* name)>;

SettingsResult read_settings(const EnvironmentLookup& lookup);

}  // namespace platform
