// SPDX-License-Identifier: GPL-3.0-or-later
// The character sets a list may be written in, and their text in CP437,
// the board's own: a list saved as UTF-8 by a later editor, or in Latin-1
// on an Amiga disc, reaches the board's callers as the glyphs it meant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class charset {
  guess,   // UTF-8 when the bytes read ahead say so, else CP437
  cp437,   // as the bytes stand
  utf8,
  latin1,  // ISO 8859-1
};

// The set the command line calls `name` ("auto", "cp437", "utf-8",
// "latin1", in any case, "utf8" too); false for any other name.
bool charset_named(std::string_view name, charset* set);

// Watches the bytes of a list to tell whether it is UTF-8: true once it
// has seen a multi-byte sequence and no byte that UTF-8 cannot hold there.
// A list of ASCII alone stays CP437, which reads it the same.  Holds two
// counts, nothing of the text.
class utf8_guess {
 public:
  // Each line, whole: a sequence is never split between two calls.
  void add(std::string_view line);
  bool is_utf8() const { return valid_ && multi_byte_ > 0; }
  // No byte so far that UTF-8 cannot hold there.
  bool valid() const { return valid_; }

 private:
  bool valid_ = true;
  size_t multi_byte_ = 0;
};

// The CP437 byte for the Unicode character `c`: its own where CP437 has
// it, else a plain stand-in (the letter without its accent: "e" for
// U+0113, "-" for a dash), else "?".  Every character becomes exactly one
// byte, so that a column or a row counted in the result is counted in
// characters.  Below 0x80 a character is its own byte.
char cp437_byte(uint32_t c);

// The Unicode character of the CP437 byte `b`; below 0x80 the byte itself.
uint32_t cp437_char(unsigned char b);

// Turns text of one set into CP437, one byte for each character, into a
// buffer of its own that lasts until the next call.  For CP437 the text
// is handed back as it is.  A byte that does not begin a valid UTF-8
// sequence becomes "?", or with `keep_invalid` stays as it is (a list
// guessed to be UTF-8 keeps the bytes it was not sure of).  A combining
// accent adds nothing: the letter in front of it already stands for both.
class cp437_converter {
 public:
  explicit cp437_converter(charset from, bool keep_invalid = false)
      : from_(from), keep_invalid_(keep_invalid) {}

  bool converts() const { return from_ == charset::utf8 || from_ == charset::latin1; }
  // Inline, as every line and name of a list comes here, and most lists
  // are in CP437 already.
  std::string_view operator()(std::string_view text) { return converts() ? convert(text) : text; }

  // The bytes of `text` that the first `chars` characters of its
  // conversion come from: a name cut from a converted line, as the disc
  // may spell it.
  std::string_view source_of(std::string_view text, size_t chars) const {
    return converts() ? converted_source(text, chars) : text.substr(0, chars);
  }

 private:
  std::string_view convert(std::string_view text);
  std::string_view converted_source(std::string_view text, size_t chars) const;

  charset from_;
  bool keep_invalid_;
  std::string out_;
};

// The next character of UTF-8 `text` from `at` on: its value and length in
// `*len`; false, with `*len` 1, for a byte that begins no valid sequence
// (overlong forms, surrogates and values past U+10FFFF included).
bool next_utf8(std::string_view text, size_t at, uint32_t* c, size_t* len);
