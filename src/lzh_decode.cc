// SPDX-License-Identifier: GPL-3.0-or-later
// The data is a run of blocks, each its count of codes, the code of the
// code lengths, the literal-and-length code, the distance code, then the
// codes.  Codes are canonical, shortest first, read from the high bit of
// each byte down; a symbol is decoded a bit at a time against the counts
// of each length, so no table grows beyond the alphabet.
#include "lzh_decode.h"

#include <array>
#include <cstdint>

namespace {

constexpr int max_code_bits = 16;
constexpr int literal_symbols = 256 + 256 - 3 + 1;  // literals and lengths 3 to 256
constexpr int length_symbols = 19;                  // of the code of code lengths
constexpr int min_match = 3;
constexpr int max_symbols = literal_symbols;

// The input, read from its high bits down.
class bit_reader {
 public:
  explicit bit_reader(std::string_view in) : in_(in) {}

  // The next `n` bits (at most 16) as a number, or -1 past the end.
  long get(int n) {
    long v = 0;
    for (int i = 0; i < n; ++i) {
      if (at_ >= in_.size() * 8) return -1;
      unsigned byte = static_cast<unsigned char>(in_[at_ / 8]);
      v = v << 1 | ((byte >> (7 - at_ % 8)) & 1);
      ++at_;
    }
    return v;
  }

 private:
  std::string_view in_;
  size_t at_ = 0;  // in bits
};

// A canonical code: how many codes each length has, and the symbols in
// the order of their codes.  A constant code takes no bits.
struct huffman {
  std::array<uint16_t, max_code_bits + 1> count{};
  std::array<uint16_t, max_symbols> symbol{};
  int constant = -1;
};

// Builds the code of `n` symbols with the code lengths `len` (0: unused).
// False for lengths that over-subscribe the code space.
bool build(huffman* h, const uint8_t* len, int n) {
  h->count.fill(0);
  h->constant = -1;
  for (int s = 0; s < n; ++s) ++h->count[len[s]];
  long left = 1;
  for (int l = 1; l <= max_code_bits; ++l) {
    left = left * 2 - h->count[l];
    if (left < 0) return false;
  }
  std::array<uint16_t, max_code_bits + 2> next{};
  for (int l = 1; l <= max_code_bits; ++l) next[l + 1] = static_cast<uint16_t>(next[l] + h->count[l]);
  for (int s = 0; s < n; ++s)
    if (len[s] != 0) h->symbol[next[len[s]]++] = static_cast<uint16_t>(s);
  h->count[0] = 0;
  return true;
}

int decode(bit_reader& bits, const huffman& h) {
  if (h.constant >= 0) return h.constant;
  long code = 0, first = 0, index = 0;
  for (int l = 1; l <= max_code_bits; ++l) {
    long bit = bits.get(1);
    if (bit < 0) return -1;
    code |= bit;
    long count = h.count[l];
    if (code - first < count) return h.symbol[static_cast<size_t>(index + code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;  // a code the lengths leave unused
}

// The code of code lengths, or of distances: `count_bits` bits count the
// lengths given (at most `n`); none given means one symbol that takes no
// bits.  After the first `zeros_after` lengths, 2 bits count lengths of 0
// that follow.  A length is 3 bits; 7 goes on up by one for each 1 bit
// before a 0.
bool read_lengths(bit_reader& bits, int n, int count_bits, int zeros_after, huffman* h) {
  long given = bits.get(count_bits);
  if (given < 0) return false;
  if (given == 0) {
    long c = bits.get(count_bits);
    if (c < 0 || c >= n) return false;
    h->count.fill(0);
    h->constant = static_cast<int>(c);
    return true;
  }
  if (given > n) return false;
  std::array<uint8_t, length_symbols + 1> len{};
  for (int i = 0; i < given;) {
    long c = bits.get(3);
    if (c == 7) {
      long bit;
      while ((bit = bits.get(1)) == 1)
        if (++c > max_code_bits) return false;
      if (bit < 0) return false;
    }
    if (c < 0) return false;
    len[static_cast<size_t>(i++)] = static_cast<uint8_t>(c);
    if (i == zeros_after) {
      long z = bits.get(2);
      if (z < 0) return false;
      for (; z > 0 && i < n; --z) len[static_cast<size_t>(i++)] = 0;
    }
  }
  return build(h, len.data(), n);
}

// The literal-and-length code, its lengths coded by `lengths`: symbols 0
// to 2 of that code are runs of zero lengths (one; 3 to 18; 20 to 531),
// any other is the length plus 2.
bool read_literal_code(bit_reader& bits, const huffman& lengths, huffman* h) {
  long given = bits.get(9);
  if (given < 0) return false;
  if (given == 0) {
    long c = bits.get(9);
    if (c < 0 || c >= literal_symbols) return false;
    h->count.fill(0);
    h->constant = static_cast<int>(c);
    return true;
  }
  if (given > literal_symbols) return false;
  std::array<uint8_t, literal_symbols> len{};
  for (long i = 0; i < given;) {
    int c = decode(bits, lengths);
    if (c < 0) return false;
    if (c > 2) {
      len[static_cast<size_t>(i++)] = static_cast<uint8_t>(c - 2);
      continue;
    }
    long run = c == 0 ? 0 : bits.get(c == 1 ? 4 : 9);
    if (run < 0) return false;
    long zeros = c == 0 ? 1 : c == 1 ? run + 3 : run + 20;
    if (i + zeros > given) return false;
    i += zeros;  // already 0
  }
  return build(h, len.data(), literal_symbols);
}

}  // namespace

// Before the first byte the window holds blanks, so a distance reaching
// back past the start copies blanks, as LHA's own decoder does.
long lzh_decode(std::string_view in, int window_bits, char* out, size_t out_size) {
  bit_reader bits(in);
  huffman lengths, literals, distances;
  const int distance_symbols = window_bits + 1;
  const int distance_count_bits = window_bits <= 13 ? 4 : 5;
  size_t done = 0;
  long block_left = 0;
  while (done < out_size) {
    if (block_left == 0) {
      block_left = bits.get(16);
      if (block_left <= 0) return -1;
      if (!read_lengths(bits, length_symbols, 5, 3, &lengths) ||
          !read_literal_code(bits, lengths, &literals) ||
          !read_lengths(bits, distance_symbols, distance_count_bits, -1, &distances))
        return -1;
    }
    --block_left;
    int c = decode(bits, literals);
    if (c < 0) return -1;
    if (c < 256) {
      out[done++] = static_cast<char>(c);
      continue;
    }
    int p = decode(bits, distances);
    long extra = p > 1 ? bits.get(p - 1) : 0;
    if (p < 0 || extra < 0) return -1;
    size_t back = (p == 0 ? 0 : (size_t{1} << (p - 1)) + static_cast<size_t>(extra)) + 1;
    for (int n = c - 256 + min_match; n > 0 && done < out_size; --n, ++done)
      out[done] = done >= back ? out[done - back] : ' ';
  }
  return static_cast<long>(done);
}
