// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 and Latin-1 into CP437, from a table of the 128 characters CP437
// holds above ASCII and one of plain stand-ins for the Latin letters it
// lacks.
#include "charset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/dos_rules.h"

namespace {

// The Unicode character of each CP437 byte from 0x80 on.
constexpr std::array<uint16_t, 128> cp437_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters that other code points stand for as well: the Greek letters
// and signs CP437's glyphs are used as.
constexpr std::pair<uint16_t, uint8_t> cp437_alias[] = {
    {0x03B2, 0xE1},  // beta, drawn as the sharp s
    {0x03BC, 0xE6},  // mu, the micro sign's glyph
    {0x2126, 0xEA},  // the ohm sign
    {0x2205, 0xED},  // the empty set
    {0x2208, 0xEE},  // element of
    {0x2211, 0xE4},  // the sum
    {0x2022, 0xF9},  // a bullet
};

// Stand-ins for U+00A0 to U+017F, where CP437 lacks them ("?": none).
// The letters with accents are the letters alone.
constexpr std::string_view latin_plain =
    " !cL?Y|?\"c?<--r-"  // A0
    "o+23'uP.,1o>????"   // B0
    "AAAAAAACEEEEIIII"   // C0
    "DNOOOOOxOUUUUY?s"   // D0
    "aaaaaaaceeeeiiii"   // E0
    "dnooooo/ouuuuy?y"   // F0
    "AaAaAaCcCcCcCcDd"   // 100
    "DdEeEeEeEeEeGgGg"   // 110
    "GgGgHhHhIiIiIiIi"   // 120
    "Ii??JjKkkLlLlLlL"   // 130
    "lLlNnNnNnnNnOoOo"   // 140
    "OoOoRrRrRrSsSsSs"   // 150
    "SsTtTtTtUuUuUuUu"   // 160
    "UuUuWwYyYZzZzZzs";  // 170
static_assert(latin_plain.size() == 0x180 - 0xA0);

// Punctuation of later systems, as plain ASCII.
constexpr std::pair<uint16_t, char> punctuation[] = {
    {0x2010, '-'},  {0x2011, '-'}, {0x2012, '-'},  {0x2013, '-'}, {0x2014, '-'}, {0x2015, '-'},
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','}, {0x201B, '\''}, {0x201C, '"'}, {0x201D, '"'},
    {0x201E, '"'},  {0x2026, '.'}, {0x2032, '\''}, {0x2033, '"'}, {0x2039, '<'}, {0x203A, '>'},
    {0x2212, '-'},  {0x2122, 'T'},
};

// The reverse of cp437_high, sorted by character, made once at compile time.
constexpr auto by_char = [] {
  std::array<std::pair<uint16_t, uint8_t>, 128 + std::size(cp437_alias)> table{};
  for (size_t i = 0; i < 128; ++i) table[i] = {cp437_high[i], static_cast<uint8_t>(0x80 + i)};
  for (size_t i = 0; i < std::size(cp437_alias); ++i) table[128 + i] = cp437_alias[i];
  std::sort(table.begin(), table.end());
  return table;
}();

bool is_combining(uint32_t c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

bool charset_named(std::string_view name, charset* set) {
  static constexpr std::pair<std::string_view, charset> names[] = {
      {"auto", charset::guess}, {"cp437", charset::cp437}, {"utf-8", charset::utf8},
      {"utf8", charset::utf8},  {"latin1", charset::latin1},
  };
  for (const auto& [n, s] : names)
    if (folded(name) == n) {
      *set = s;
      return true;
    }
  return false;
}

// Most lists are plain ASCII, and such a line leaves the guess as it was:
// four words ORed together tell 32 bytes at a time, the last 32 of the
// line read overlapping the ones before, and past the first byte that is
// not ASCII eight bytes are passed over at once.
void utf8_guess::add(std::string_view line) {
  constexpr uint64_t high_bits = 0x8080808080808080u;
  if (!valid_) return;
  auto ascii_32 = [&](size_t at) {
    uint64_t w[4];
    std::memcpy(w, line.data() + at, sizeof w);
    return ((w[0] | w[1] | w[2] | w[3]) & high_bits) == 0;
  };
  size_t ascii = 0;
  while (line.size() - ascii >= 32 && ascii_32(ascii)) ascii += 32;
  if (line.size() - ascii < 32 && (ascii == line.size() || (ascii > 0 && ascii_32(line.size() - 32)))) return;
  for (size_t at = ascii; valid_ && at < line.size();) {
    uint64_t word;
    if (line.size() - at >= sizeof word) {
      std::memcpy(&word, line.data() + at, sizeof word);
      if ((word & high_bits) == 0) {
        at += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(line[at]) < 0x80) {
      ++at;
      continue;
    }
    uint32_t c;
    size_t len;
    valid_ = next_utf8(line, at, &c, &len);
    multi_byte_ += valid_;
    at += len;
  }
}

char cp437_byte(uint32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  auto it = std::lower_bound(by_char.begin(), by_char.end(), std::pair<uint16_t, uint8_t>{static_cast<uint16_t>(c), 0});
  if (c <= 0xFFFF && it != by_char.end() && it->first == c) return static_cast<char>(it->second);
  if (c >= 0xA0 && c < 0x180) return latin_plain[c - 0xA0];
  for (const auto& [from, to] : punctuation)
    if (from == c) return to;
  return '?';
}

uint32_t cp437_char(unsigned char b) { return b < 0x80 ? b : cp437_high[b - 0x80]; }

// Lead bytes C2 to F4 only: C0 and C1 would begin overlong forms, F5 on
// values past U+10FFFF.
bool next_utf8(std::string_view text, size_t at, uint32_t* c, size_t* len) {
  *len = 1;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t n = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (n == 0 || at + n > text.size()) return false;
  if (n == 1) {
    *c = lead;
    return true;
  }
  uint32_t value = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *c = value;
  *len = n;
  return true;
}

// A run of ASCII is appended at once.
std::string_view cp437_converter::convert(std::string_view text) {
  out_.clear();
  for (size_t at = 0; at < text.size();) {
    size_t ascii = at;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii != at) {
      out_.append(text, at, ascii - at);
      at = ascii;
      continue;
    }
    auto b = static_cast<unsigned char>(text[at]);
    if (from_ == charset::latin1) {
      out_ += b < 0xA0 ? '?' : cp437_byte(b);  // 80 to 9F: controls of ISO 8859
      ++at;
      continue;
    }
    uint32_t c;
    size_t len;
    if (!next_utf8(text, at, &c, &len))
      out_ += keep_invalid_ ? text[at] : '?';
    else if (!is_combining(c))
      out_ += cp437_byte(c);
    at += len;
  }
  return out_;
}

// Walks the characters as operator() does, counting those that give a byte.
std::string_view cp437_converter::converted_source(std::string_view text, size_t chars) const {
  size_t at = 0;
  for (size_t made = 0; at < text.size();) {
    uint32_t c = 0;
    size_t len = 1;
    bool gives = true;
    if (from_ == charset::utf8 && static_cast<unsigned char>(text[at]) >= 0x80 && next_utf8(text, at, &c, &len))
      gives = !is_combining(c);
    if (gives && made == chars) break;
    made += gives;
    at += len;
  }
  return text.substr(0, at);
}
