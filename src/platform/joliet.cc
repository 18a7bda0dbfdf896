// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/joliet.h"

#include <cstdint>

#include "platform/dos_rules.h"

namespace {

// Appends the UTF-8 form of one code point, six bits to each byte after the first. It does not
// look for surrogates: joliet_name joins a pair or puts "?" before calling, so none is encoded
// here.
void append_utf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xc0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xe0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xf0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

}  // namespace

// An odd last byte is no character and is passed over.  The name is at
// most 127 characters of 4 bytes, so it is converted whole before its
// length is checked.
bool joliet_name(std::string_view recorded, std::string* out) {
  constexpr size_t max_name = 255;
  out->clear();
  size_t units = recorded.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(iso_rec::u8(&recorded[2 * i]) << 8 |
                                 iso_rec::u8(&recorded[2 * i + 1]));
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = unit(i);
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < units && unit(i + 1) >= 0xdc00 &&
        unit(i + 1) < 0xe000) {
      // Each half gives ten bits: 0xd83d 0xde00 is 0x10000 + 0xf400 + 0x200 = 0x1f600. The extra
      // step of i passes over the low half, already used.
      c = 0x10000 + ((c - 0xd800) << 10) + (unit(i + 1) - 0xdc00);
      ++i;
    } else if (c >= 0xd800 && c < 0xe000) {
      c = '?';
    }
    append_utf8(c, out);
  }
  // The version goes first, so that the dots before it become trailing ones: "readme..;1" ends as
  // "readme". The dot loop leaves one character, so ".." reaches plain_name as ".".
  if (out->size() > 2 && out->ends_with(";1")) out->resize(out->size() - 2);
  while (out->size() >= 2 && out->back() == '.') out->pop_back();
  return out->size() <= max_name && plain_name(*out);
}
