/*
 * Checks how settings are made from environment variables, without touching the process's own
 * environment. Each case builds a map of names and values, which the local helper wraps in a
 * lookup function and hands to read_settings. The result carries both the settings and an error
 * text, and a test looks at whichever its case is about. Nothing is shared between cases, so their
 * order does not matter.
 */
#include "platform/pc/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace platform {
namespace {

using Environment = std::map<std::string, std::string>;

SettingsResult read(const Environment& env) {
  // A name that is absent gives null, while one set to nothing gives a pointer to an empty string.
  // The pointer leads into the map, which outlives the call because a temporary argument lasts to
  // the end of the full expression.
  return read_settings([&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(Settings, DefaultsWithNothingSet) {
  SettingsResult r = read({});
  EXPECT_EQ(r.error, "");
  // An unset display stays without a value, unlike the adapter and graphics, which get defaults.
  EXPECT_FALSE(r.settings.display.has_value());
  EXPECT_EQ(r.settings.adapter, AdapterKind::vga);
  EXPECT_EQ(r.settings.graphics, GraphicsKind::automatic);
  EXPECT_FALSE(r.settings.record_dir.has_value());
}

TEST(Settings, EveryValueOfEveryList) {
  EXPECT_EQ(read({{"CPOINT_DISPLAY", "terminal"}}).settings.display, DisplayKind::terminal);
  EXPECT_EQ(read({{"CPOINT_DISPLAY", "window"}}).settings.display, DisplayKind::window);
  EXPECT_EQ(read({{"CPOINT_DISPLAY", "none"}}).settings.display, DisplayKind::none);
  EXPECT_EQ(read({{"CPOINT_ADAPTER", "vga"}}).settings.adapter, AdapterKind::vga);
  EXPECT_EQ(read({{"CPOINT_ADAPTER", "ega"}}).settings.adapter, AdapterKind::ega);
  EXPECT_EQ(read({{"CPOINT_ADAPTER", "none"}}).settings.adapter, AdapterKind::none);
  EXPECT_EQ(read({{"CPOINT_GRAPHICS", "auto"}}).settings.graphics, GraphicsKind::automatic);
  EXPECT_EQ(read({{"CPOINT_GRAPHICS", "kitty"}}).settings.graphics, GraphicsKind::kitty);
  EXPECT_EQ(read({{"CPOINT_GRAPHICS", "sixel"}}).settings.graphics, GraphicsKind::sixel);
  EXPECT_EQ(read({{"CPOINT_GRAPHICS", "blocks"}}).settings.graphics, GraphicsKind::blocks);
  EXPECT_EQ(read({{"CPOINT_RECORD", "/tmp/r"}}).settings.record_dir, "/tmp/r");
  // Set but empty counts the same as not set: no recording.
  EXPECT_FALSE(read({{"CPOINT_RECORD", ""}}).settings.record_dir.has_value());
}

// Matching is case-sensitive, so VGA is refused. A control byte in the quoted value is written out
// as text: the single byte 1B becomes the four characters \x1B, and the terminal showing the error
// does not act on it.
TEST(Settings, AValueOutsideItsListIsOneClearLine) {
  struct Case {
    Environment env;
    std::string error;
  } cases[] = {
      {{{"CPOINT_DISPLAY", "tty"}}, "CPOINT_DISPLAY must be terminal, window or none, not \"tty\""},
      {{{"CPOINT_ADAPTER", "VGA"}}, "CPOINT_ADAPTER must be vga, ega or none, not \"VGA\""},
      {{{"CPOINT_GRAPHICS", "png"}},
       "CPOINT_GRAPHICS must be auto, kitty, sixel or blocks, not \"png\""},
      {{{"CPOINT_ADAPTER", "cga\x1b[2J"}},
       "CPOINT_ADAPTER must be vga, ega or none, not \"cga\\x1B[2J\""},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.env).error, c.error);
}

}  // namespace
}  // namespace platform
