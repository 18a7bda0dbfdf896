// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the disc, in CP437 as the lists and the DOS boards hold it,
// for the boards whose definitions are read in UTF-8 or in plain ASCII.
#pragma once

#include <string>
#include <string_view>

// `text` with each byte from 0x80 up as the UTF-8 of the character CP437
// has there; the bytes below stay as they are.
std::string cp437_to_utf8(std::string_view text);

// `text` in ASCII: a letter with a mark as the letter without it (é as e,
// ß as ss, Æ as AE), every other byte from 0x80 up as a space.
std::string cp437_to_ascii(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF).
bool is_utf8(std::string_view text);
