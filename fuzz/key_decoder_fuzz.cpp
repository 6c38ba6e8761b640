// The key decoder on any byte stream, with pauses. The input is read as chunks: a head byte (low
// six bits: how many key bytes follow; high two bits: the pause before them, none, 5 ms, the Esc
// pause or the string pause), then the key bytes. Whatever comes, the decoder must not crash,
// must give at most two codes a byte, and once the terminal is quiet long enough must have
// consumed every byte.
#include <cstddef>
#include <cstdint>

#include "platform/key_decoder.h"

using platform::KeyDecoder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int64_t kPausesMs[4] = {0, 5, KeyDecoder::kEscPauseMs, KeyDecoder::kStringPauseMs};
  KeyDecoder decoder;
  std::int64_t now_ms = 0;
  std::size_t fed = 0, codes = 0;
  for (std::size_t i = 0; i < size;) {
    std::uint8_t head = data[i++];
    std::size_t length = head & 0x3F;
    if (length > size - i) length = size - i;
    now_ms += kPausesMs[head >> 6];
    decoder.expire(now_ms);
    for (std::size_t k = 0; k < length; ++k) decoder.feed(data[i + k], now_ms);
    fed += length;
    i += length;
    while (decoder.next_code()) ++codes;
  }
  decoder.expire(now_ms + KeyDecoder::kStringPauseMs);
  while (decoder.next_code()) ++codes;
  if (!decoder.idle()) __builtin_trap();  // a byte left pending after the pause
  if (codes > 2 * fed) __builtin_trap();  // more codes than the keys could give
  return 0;
}
