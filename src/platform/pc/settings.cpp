/*
 * Turns environment variables into hardware settings, through a lookup function passed in, so the
 * values need not come from the real environment. Each choice is matched against a fixed table of
 * words. The first word that is not understood fills the error, and the remaining choices are then
 * skipped.
 */
#include "platform/pc/settings.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/pc/messages.h"

namespace platform {
namespace {

template <typename Kind, std::size_t N>
using Choices = std::array<std::pair<std::string_view, Kind>, N>;

// False has two meanings, told apart by the error: left empty, the variable was unset or blank;
// filled, its word was unknown. Either way the output keeps its default.
template <typename Kind, std::size_t N>
bool choose(const EnvironmentLookup& lookup, const char* name, const Choices<Kind, N>& choices,
            Kind& out, std::string& error) {
  const char* raw = lookup(name);
  if (raw == nullptr || *raw == '\0') return false;
  for (const auto& [word, kind] : choices) {
    if (word == raw) {
      out = kind;
      return true;
    }
  }
  std::string list;
  for (std::size_t i = 0; i < N; ++i) {
    list += choices[i].first;
    // With three words the first is followed by a comma and the second by "or": "terminal, window
    // or none".
    if (i + 2 < N)
      list += ", ";
    else if (i + 1 < N)
      list += " or ";
  }
  error = std::string(name) + " must be " + list + ", not \"" + messages::printable(raw) + "\"";
  return false;
}

}  // namespace

SettingsResult read_settings(const EnvironmentLookup& lookup) {
  SettingsResult result;
  Settings& s = result.settings;

  constexpr Choices<DisplayKind, 3> kDisplays = {{{"terminal", DisplayKind::terminal},
                                                  {"window", DisplayKind::window},
                                                  {"none", DisplayKind::none}}};
  constexpr Choices<AdapterKind, 3> kAdapters = {
      {{"vga", AdapterKind::vga}, {"ega", AdapterKind::ega}, {"none", AdapterKind::none}}};
  constexpr Choices<GraphicsKind, 4> kGraphics = {{{"auto", GraphicsKind::automatic},
                                                   {"kitty", GraphicsKind::kitty},
                                                   {"sixel", GraphicsKind::sixel},
                                                   {"blocks", GraphicsKind::blocks}}};

  // A plain local receives the choice, so the optional stays unset unless a word matched.
  DisplayKind display{};
  if (choose(lookup, "CPOINT_DISPLAY", kDisplays, display, result.error)) s.display = display;
  if (result.error.empty()) choose(lookup, "CPOINT_ADAPTER", kAdapters, s.adapter, result.error);
  if (result.error.empty()) choose(lookup, "CPOINT_GRAPHICS", kGraphics, s.graphics, result.error);
  // Any non-empty text is taken as a folder name; whether it can be used shows only when the
  // recording is opened.
  if (const char* dir = lookup("CPOINT_RECORD"); dir != nullptr && *dir != '\0') s.record_dir = dir;
  return result;
}

}  // namespace platform
