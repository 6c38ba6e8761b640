#include "platform/models/video/zlib_stream.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

constexpr std::uint32_t kAdlerModulus = 65'521;
constexpr std::size_t kLargestStoredBlock = 65'535;
// Deflate with a window of 32 KiB, no dictionary, and the check bits that make the pair a
// multiple of 31.
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0x01};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Deflate's alphabet of bytes, the block's end and copy lengths; a copy's length is a code and
// extra bits after it.
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthCode = 257;
constexpr int kLiteralAlphabet = 286;
constexpr int kShortestCopy = 3;
constexpr int kLongestCopy = 258;
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kLongestCode = 15;
// The code lengths are themselves sent in a code of nineteen symbols (16 repeats the length
// before, 17 and 18 are runs of zeros), none longer than 7 bits, in this order.
constexpr int kLongestLengthCode = 7;
constexpr std::array<std::uint8_t, 19> kLengthCodeOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
// Every copy is of the byte before: distance 1, the distance code 0, with no extra bits.
constexpr int kFixedDistanceBits = 5;

struct LengthCode {
  int symbol = 0;
  int extra_bits = 0;
  int extra = 0;
};

LengthCode length_code(int length) {
  std::size_t i = kLengthBase.size() - 1;
  while (kLengthBase[i] > length) --i;
  return {kFirstLengthCode + static_cast<int>(i), kLengthExtraBits[i], length - kLengthBase[i]};
}

// Bits into bytes, the lowest bit first, as deflate packs them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void put(std::uint32_t value, int bits) {
    pending_ |= static_cast<std::uint64_t>(value) << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ >>= 8;
      count_ -= 8;
    }
  }
  void finish() {
    if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
    pending_ = 0;
    count_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t pending_ = 0;
  int count_ = 0;
};

// The lengths of a Huffman code for symbols that occur so often, none longer than `longest`;
// none for a symbol that never occurs. A reader takes only a whole code, so a lone symbol gets a
// partner. On arrays of the alphabet's size: the encoder takes nothing from the heap but its
// symbols and its output.
template <std::size_t N>
std::array<std::uint8_t, N> code_lengths(const std::array<std::uint32_t, N>& counts, int longest) {
  std::array<std::uint8_t, N> lengths{};
  std::array<std::uint32_t, N> weights = counts;
  std::array<int, N> leaves{};
  std::size_t leaf_count = 0;
  for (std::size_t s = 0; s < N; ++s)
    if (counts[s] > 0) leaves[leaf_count++] = static_cast<int>(s);
  if (leaf_count < 2) {
    const int lone = leaf_count == 0 ? 0 : leaves[0];
    lengths[static_cast<std::size_t>(lone)] = 1;
    lengths[lone == 0 ? 1 : 0] = 1;
    return lengths;
  }
  struct Node {
    std::uint64_t weight = 0;
    std::size_t parent = 0;
  };
  std::array<Node, 2 * N - 1> nodes{};
  std::array<int, 2 * N - 1> depth{};
  const std::size_t node_count = 2 * leaf_count - 1;
  const auto first_leaf = leaves.begin();
  const auto last_leaf = leaves.begin() + static_cast<std::ptrdiff_t>(leaf_count);
  for (;;) {
    std::stable_sort(first_leaf, last_leaf, [&weights](int a, int b) {
      return weights[static_cast<std::size_t>(a)] < weights[static_cast<std::size_t>(b)];
    });
    for (std::size_t k = 0; k < leaf_count; ++k)
      nodes[k] = {weights[static_cast<std::size_t>(leaves[k])], 0};
    // Two queues, both in order of weight: the leaves, and the nodes made of the two lightest.
    std::size_t next_leaf = 0;
    std::size_t next_node = leaf_count;
    std::size_t made = leaf_count;
    auto lightest = [&]() {
      if (next_leaf < leaf_count &&
          (next_node == made || nodes[next_leaf].weight <= nodes[next_node].weight))
        return next_leaf++;
      return next_node++;
    };
    for (; made < node_count; ++made) {
      const std::size_t a = lightest();
      const std::size_t b = lightest();
      nodes[made].weight = nodes[a].weight + nodes[b].weight;
      nodes[a].parent = nodes[b].parent = made;
    }
    // A node's parent was made after it: from the root down, each node one deeper than it.
    depth[node_count - 1] = 0;
    for (std::size_t k = node_count - 1; k-- > 0;) depth[k] = depth[nodes[k].parent] + 1;
    const auto deepest =
        std::max_element(depth.begin(), depth.begin() + static_cast<std::ptrdiff_t>(leaf_count));
    if (*deepest <= longest) {
      for (std::size_t k = 0; k < leaf_count; ++k)
        lengths[static_cast<std::size_t>(leaves[k])] = static_cast<std::uint8_t>(depth[k]);
      return lengths;
    }
    // Too long a code: the counts made flatter, never zero, until the tree is shallow enough.
    for (auto leaf = first_leaf; leaf != last_leaf; ++leaf) {
      std::uint32_t& w = weights[static_cast<std::size_t>(*leaf)];
      w = w / 2 + 1;
    }
  }
}

// Deflate's codes for these lengths: canonical, each with its bits reversed, since a code goes
// out highest bit first into a stream packed lowest bit first.
template <std::size_t N>
std::array<std::uint16_t, N> canonical_codes(const std::array<std::uint8_t, N>& lengths) {
  std::array<std::uint32_t, kLongestCode + 1> count{};
  for (std::uint8_t length : lengths) ++count[length];
  count[0] = 0;
  std::array<std::uint32_t, kLongestCode + 1> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits <= kLongestCode; ++bits) {
    code = (code + count[static_cast<std::size_t>(bits - 1)]) << 1;
    next[static_cast<std::size_t>(bits)] = code;
  }
  std::array<std::uint16_t, N> codes{};
  for (std::size_t s = 0; s < N; ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    std::uint32_t c = next[static_cast<std::size_t>(length)]++;
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i, c >>= 1) reversed = (reversed << 1) | (c & 1);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

// A code length, or a run of them, in the code lengths' own alphabet, with its extra bits.
struct LengthSymbol {
  std::uint8_t symbol = 0;
  std::uint8_t extra = 0;
};
constexpr std::array<int, 19> kLengthSymbolExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 2, 3, 7};

// The code lengths with their runs shortened: a length repeated as 16 (3 to 6 more), zeros as
// 17 (3 to 10) and 18 (11 to 138).
std::vector<LengthSymbol> run_coded(std::span<const std::uint8_t> lengths) {
  std::vector<LengthSymbol> out;
  out.reserve(lengths.size());
  for (std::size_t i = 0; i < lengths.size();) {
    const std::uint8_t length = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == length) ++run;
    i += run;
    if (length == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138))
        out.push_back({18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
      if (run >= 3) {
        out.push_back({17, static_cast<std::uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      out.push_back({length, 0});
      --run;
      for (; run >= 3; run -= std::min<std::size_t>(run, 6))
        out.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
    }
    for (; run > 0; --run) out.push_back({length, 0});
  }
  return out;
}

// The codes of a block: of bytes, lengths and the end (the fixed code has two more it never
// uses), and of the one distance.
constexpr std::size_t kFixedLiteralAlphabet = 288;
struct BlockCodes {
  std::array<std::uint8_t, kFixedLiteralAlphabet> literal_lengths{};
  std::array<std::uint16_t, kFixedLiteralAlphabet> literal_codes{};
  int distance_bits = 0;
};

BlockCodes fixed_codes() {
  BlockCodes codes;
  for (std::size_t s = 0; s < codes.literal_lengths.size(); ++s)
    codes.literal_lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  codes.literal_codes = canonical_codes(codes.literal_lengths);
  codes.distance_bits = kFixedDistanceBits;
  return codes;
}

BlockCodes dynamic_codes(const std::array<std::uint32_t, kLiteralAlphabet>& counts) {
  BlockCodes codes;
  const std::array<std::uint8_t, kLiteralAlphabet> lengths = code_lengths(counts, kLongestCode);
  std::copy(lengths.begin(), lengths.end(), codes.literal_lengths.begin());
  codes.literal_codes = canonical_codes(codes.literal_lengths);
  codes.distance_bits = 1;  // one code of one bit
  return codes;
}

// Bits of the block's symbols in these codes, their extra bits apart.
std::uint64_t data_bits(const BlockCodes& codes, std::span<const std::uint32_t> counts,
                        std::uint64_t copies) {
  std::uint64_t bits = copies * static_cast<std::uint64_t>(codes.distance_bits);
  for (std::size_t s = 0; s < counts.size(); ++s)
    bits += std::uint64_t{counts[s]} * codes.literal_lengths[s];
  return bits;
}

}  // namespace

void Adler32::add(std::uint8_t value, std::size_t count) {
  // After n more bytes of v: a + n·v and b + n·a + v·n(n+1)/2, taken in pieces small enough
  // that nothing overflows.
  constexpr std::size_t kPiece = std::size_t{1} << 24;
  while (count > 0) {
    const std::uint64_t n = std::min(count, kPiece);
    const std::uint64_t a = a_;
    b_ = static_cast<std::uint32_t>(
        (b_ + n % kAdlerModulus * a + value * (n * (n + 1) / 2 % kAdlerModulus)) % kAdlerModulus);
    a_ = static_cast<std::uint32_t>((a + n * value) % kAdlerModulus);
    count -= static_cast<std::size_t>(n);
  }
}

void Adler32::add(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    a_ = (a_ + byte) % kAdlerModulus;
    b_ = (b_ + a_) % kAdlerModulus;
  }
}

std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(kZlibHeader.begin(), kZlibHeader.end());
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kLargestStoredBlock, bytes.size() - at);
    const bool last = at + n == bytes.size();
    out.push_back(last ? 1 : 0);  // BFINAL, and BTYPE 00: stored
    const auto len = static_cast<std::uint16_t>(n);
    const auto nlen = static_cast<std::uint16_t>(~len);
    for (std::uint16_t v : {len, nlen}) {
      out.push_back(static_cast<std::uint8_t>(v & 0xFF));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < bytes.size());
  Adler32 adler;
  adler.add(bytes);
  put32(out, adler.value());
  return out;
}

// Room for the symbols of a picture of the PC's, taken at once.
RunDeflater::RunDeflater() { symbols_.reserve(2048); }

void RunDeflater::literal(std::uint8_t value) {
  flush_copies();
  symbols_.push_back(value);
  last_ = value;
  started_ = true;
}

void RunDeflater::flush_copies() {
  while (copies_ >= kShortestCopy) {
    std::size_t n = std::min<std::size_t>(copies_, kLongestCopy);
    // One or two left over would go as bytes of their own: the last two copies share them.
    if (copies_ > kLongestCopy && copies_ - kLongestCopy < kShortestCopy)
      n = copies_ - kShortestCopy;
    symbols_.push_back(static_cast<std::uint16_t>(kCopy + n));
    copies_ -= n;
  }
  for (; copies_ > 0; --copies_) symbols_.push_back(last_);
}

void RunDeflater::add(std::uint8_t value, std::size_t count) {
  if (count == 0) return;
  adler_.add(value, count);
  if (!started_ || value != last_) {
    literal(value);
    --count;
  }
  copies_ += count;
}

void RunDeflater::add(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t end = i + 1;
    while (end < bytes.size() && bytes[end] == bytes[i]) ++end;
    add(bytes[i], end - i);
    i = end;
  }
}

std::vector<std::uint8_t> RunDeflater::finish() {
  flush_copies();
  std::array<std::uint32_t, kLiteralAlphabet> counts{};
  std::uint64_t copies = 0;
  std::uint64_t extra_bits = 0;
  for (std::uint16_t s : symbols_) {
    if (s < kCopy) {
      ++counts[s];
      continue;
    }
    const LengthCode code = length_code(s - kCopy);
    ++counts[static_cast<std::size_t>(code.symbol)];
    extra_bits += static_cast<std::uint64_t>(code.extra_bits);
    ++copies;
  }
  counts[kEndOfBlock] = 1;

  // The block's own codes, and how they are sent: the code lengths of both, the distance's
  // after the bytes', in their own code.
  const BlockCodes dynamic = dynamic_codes(counts);
  std::size_t literal_count = kLiteralAlphabet;
  while (literal_count > kFirstLengthCode && dynamic.literal_lengths[literal_count - 1] == 0)
    --literal_count;
  std::array<std::uint8_t, kLiteralAlphabet + 1> sent_lengths{};
  std::copy_n(dynamic.literal_lengths.begin(), literal_count, sent_lengths.begin());
  sent_lengths[literal_count] = static_cast<std::uint8_t>(dynamic.distance_bits);
  const std::vector<LengthSymbol> length_symbols =
      run_coded(std::span(sent_lengths).first(literal_count + 1));
  std::array<std::uint32_t, kLengthCodeOrder.size()> length_counts{};
  for (const LengthSymbol& l : length_symbols) ++length_counts[l.symbol];
  const auto length_code_lengths = code_lengths(length_counts, kLongestLengthCode);
  const auto length_codes = canonical_codes(length_code_lengths);
  std::size_t length_code_count = kLengthCodeOrder.size();
  while (length_code_count > 4 && length_code_lengths[kLengthCodeOrder[length_code_count - 1]] == 0)
    --length_code_count;
  std::uint64_t header_bits = 5 + 5 + 4 + 3 * length_code_count;
  for (const LengthSymbol& l : length_symbols)
    header_bits += length_code_lengths[l.symbol] +
                   static_cast<std::uint64_t>(kLengthSymbolExtraBits[l.symbol]);

  static const BlockCodes fixed = fixed_codes();
  const bool use_fixed =
      data_bits(fixed, counts, copies) <= header_bits + data_bits(dynamic, counts, copies);
  const BlockCodes& codes = use_fixed ? fixed : dynamic;

  std::vector<std::uint8_t> out(kZlibHeader.begin(), kZlibHeader.end());
  out.reserve(out.size() + (header_bits + data_bits(codes, counts, copies) + extra_bits) / 8 + 8);
  BitWriter bits(out);
  bits.put(1, 1);                  // BFINAL: the last block
  bits.put(use_fixed ? 1 : 2, 2);  // BTYPE: fixed or dynamic codes
  if (!use_fixed) {
    bits.put(static_cast<std::uint32_t>(literal_count - kFirstLengthCode), 5);
    bits.put(0, 5);  // one distance code
    bits.put(static_cast<std::uint32_t>(length_code_count - 4), 4);
    for (std::size_t i = 0; i < length_code_count; ++i)
      bits.put(length_code_lengths[kLengthCodeOrder[i]], 3);
    for (const LengthSymbol& l : length_symbols) {
      bits.put(length_codes[l.symbol], length_code_lengths[l.symbol]);
      bits.put(l.extra, kLengthSymbolExtraBits[l.symbol]);
    }
  }
  auto put_symbol = [&](int s) {
    bits.put(codes.literal_codes[static_cast<std::size_t>(s)],
             codes.literal_lengths[static_cast<std::size_t>(s)]);
  };
  for (std::uint16_t s : symbols_) {
    if (s < kCopy) {
      put_symbol(s);
      continue;
    }
    const LengthCode code = length_code(s - kCopy);
    put_symbol(code.symbol);
    bits.put(static_cast<std::uint32_t>(code.extra), code.extra_bits);
    bits.put(0, codes.distance_bits);  // the distance code 0: one byte back
  }
  put_symbol(kEndOfBlock);
  bits.finish();
  put32(out, adler_.value());
  return out;
}

}  // namespace platform
