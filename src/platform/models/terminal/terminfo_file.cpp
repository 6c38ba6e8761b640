#include "platform/models/terminal/terminfo_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
namespace {

// The compiled form: a header of six little-endian 16-bit numbers (the magic number, the size of
// the names, how many booleans, numbers and string offsets there are, the size of the string
// table), then those sections in that order, the numbers starting at an even offset. The older
// form keeps numbers in 16 bits, the newer in 32; string offsets are 16 bits in both.
constexpr std::uint16_t kMagic16 = 0432;
constexpr std::uint16_t kMagic32 = 01036;
constexpr std::size_t kHeaderBytes = 12;

// Where the capabilities the program reads stand, in the order every entry lists them.
constexpr std::size_t kHardcopyFlag = 7;               // hc
constexpr std::size_t kBackgroundColorEraseFlag = 28;  // bce
constexpr std::size_t kColorsNumber = 13;              // colors
constexpr std::size_t kCursorAddressString = 10;       // cup
constexpr std::size_t kEraseCharactersString = 37;     // ech
constexpr std::size_t kKeypadOffString = 88;           // rmkx
constexpr std::size_t kKeypadOnString = 89;            // smkx

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::uint32_t> unsigned_at(std::size_t at, std::size_t width) const {
    if (at > bytes_.size() || width > bytes_.size() - at) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
      value = (value << 8) | static_cast<std::uint8_t>(bytes_[at + i]);
    return value;
  }
  // A count or a size of the header: negative values make no entry.
  std::optional<std::size_t> count_at(std::size_t at) const {
    std::optional<std::uint32_t> value = unsigned_at(at, 2);
    if (!value || *value >= 0x8000) return std::nullopt;
    return *value;
  }

 private:
  std::string_view bytes_;
};

// -1 is absent and -2 cancelled, in either width.
std::int32_t as_signed(std::uint32_t value, std::size_t width) {
  if (width == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(value);
}

}  // namespace

TerminfoEntry decode_terminfo_file(std::string_view bytes) {
  TerminfoEntry entry;
  if (bytes.size() > kMaxTerminfoFileBytes) return entry;
  const Reader read(bytes);
  std::optional<std::uint32_t> magic = read.unsigned_at(0, 2);
  if (!magic || (*magic != kMagic16 && *magic != kMagic32)) return entry;
  const std::size_t number_bytes = *magic == kMagic16 ? 2 : 4;
  std::optional<std::size_t> names = read.count_at(2);
  std::optional<std::size_t> flags = read.count_at(4);
  std::optional<std::size_t> numbers = read.count_at(6);
  std::optional<std::size_t> strings = read.count_at(8);
  std::optional<std::size_t> table_bytes = read.count_at(10);
  if (!names || !flags || !numbers || !strings || !table_bytes || *names == 0) return entry;

  const std::size_t flags_at = kHeaderBytes + *names;
  std::size_t numbers_at = flags_at + *flags;
  numbers_at += numbers_at % 2;
  const std::size_t strings_at = numbers_at + *numbers * number_bytes;
  const std::size_t table_at = strings_at + *strings * 2;
  // Every section within the file (an extended part may follow: it is not read).
  if (table_at + *table_bytes > bytes.size()) return entry;
  if (bytes[flags_at - 1] != '\0') return entry;  // the names end the way they must

  auto flag = [&](std::size_t index) { return index < *flags && bytes[flags_at + index] == 1; };
  entry.found = true;
  entry.hardcopy = flag(kHardcopyFlag);
  entry.background_color_erase = flag(kBackgroundColorEraseFlag);
  if (kColorsNumber < *numbers) {
    std::int32_t colors = as_signed(
        *read.unsigned_at(numbers_at + kColorsNumber * number_bytes, number_bytes), number_bytes);
    entry.colors = colors > 0 ? colors : 0;
  }
  // A string that starts inside the table and ends there, with its null; none where it is absent
  // or cancelled, or runs past the table.
  auto string = [&](std::size_t index) -> std::optional<std::string_view> {
    if (index >= *strings) return std::nullopt;
    std::int32_t offset = as_signed(*read.unsigned_at(strings_at + index * 2, 2), 2);
    if (offset < 0 || static_cast<std::size_t>(offset) >= *table_bytes) return std::nullopt;
    std::string_view rest = bytes.substr(table_at + static_cast<std::size_t>(offset),
                                         *table_bytes - static_cast<std::size_t>(offset));
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    return rest.substr(0, end);
  };
  // An empty cup sends the cursor nowhere.
  const std::optional<std::string_view> cup = string(kCursorAddressString);
  entry.cursor_addressing = cup && !cup->empty();
  entry.erase_characters = string(kEraseCharactersString).has_value();
  entry.keypad_on = string(kKeypadOnString).value_or("");
  entry.keypad_off = string(kKeypadOffString).value_or("");
  return entry;
}

}  // namespace platform
