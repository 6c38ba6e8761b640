// A terminal's terminfo entry on any bytes: decoded as they are, and with a header made to fit
// their size (so that the fuzzer reaches past the header into the sections). Every capability
// read comes from inside the bytes; the sanitizers catch any read out of bounds.
#include <cstdint>
#include <string>

#include "platform/models/terminal/terminfo_file.h"

namespace {

void check(const std::string& bytes) {
  platform::TerminfoEntry entry = platform::decode_terminfo_file(bytes);
  if (!entry.found && (entry.hardcopy || entry.cursor_addressing || entry.background_color_erase ||
                       entry.colors != 0))
    __builtin_trap();
  if (entry.colors < 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  check(bytes);
  // The first bytes as the sizes of the sections, each at most what is left, after a good magic
  // number: an entry whose header fits.
  if (size >= 12) {
    std::string fitted = bytes;
    fitted[0] = '\x1a';
    fitted[1] = '\x01';
    if (data[0] & 1) fitted[1] = '\x02';  // the form with numbers of 32 bits
    std::size_t left = size - 12;
    for (std::size_t at = 2; at < 12; at += 2) {
      std::size_t value = (data[at] | (data[at + 1] << 8)) % (left + 1);
      fitted[at] = static_cast<char>(value & 0xFF);
      fitted[at + 1] = static_cast<char>(value >> 8);
    }
    check(fitted);
  }
  return 0;
}
