// Code page 437: the character set of the PC's text mode, and its Unicode forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The Unicode character a text-mode cell shows for a byte. Byte 0 shows as a blank, as on the PC.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte of a Unicode character, for characters typed on a UTF-8 keyboard; none if the PC
// has no such character.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

void append_utf8(std::string& out, char32_t character);

}  // namespace platform
