// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/cp437_text.h"

#include <cstdint>

#include "charset.h"

namespace {

// The ASCII stand-ins of the letters from 0x80 to 0xA5 (the rest of the
// upper half holds no Latin letter but 0xE1, ß).
constexpr const char* latin_letters[] = {
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",  // 0x80
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", " ", " ", " ", " ", "f",  // 0x90
    "a", "i", "o", "u", "n", "N",  // 0xA0
};

// Appends one code point as one, two or three bytes. No branch writes a four-byte form, so `c` has
// to stay below 0x10000, as the characters of CP437 do. 0xE9 (é) takes the middle branch: 0xC0 | 3
// and 0x80 | 0x29 give C3 A9.
void put_utf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    put_utf8(&out, cp437_char(c));
  }
  return out;
}

std::string cp437_to_ascii(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    // The table's 38 entries cover 0x80 to 0xA5. Bytes below 0x80 are taken first, so the
    // subtraction in the next test cannot wrap. A letter may become two, so the result can be
    // longer than `text`.
    if (c < 0x80)
      out += ch;
    else if (c - 0x80u < std::size(latin_letters))
      out += latin_letters[c - 0x80];
    else if (c == 0xE1)
      out += "ss";
    else
      out += ' ';
  }
  return out;
}

bool is_utf8(std::string_view text) {
  static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};  // no overlong form
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // `n` counts the continuation bytes that the lead byte calls for; 4 marks a byte that cannot
    // start a character, such as a lone 0x80.
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    // The whole character has to be there before the loop reads `text[i + k]`: a C3 at the very
    // end has 1 byte left and 1 <= 1 refuses it.
    if (n == 4 || (n > 0 && text.size() - i <= n)) return false;
    // The shift leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    uint32_t cp = n == 0 ? c : c & (0x3Fu >> n);
    for (size_t k = 1; k <= n; ++k) {
      auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    // C0 AF decodes to 0x2F, under the 0x80 that two bytes must reach, and is refused here.
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}
