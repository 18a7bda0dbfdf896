// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's view of the screen: CP437 through iconv, control
// characters as glyphs or caret notation.
#include "platform/screen_view.h"

#include <iconv.h>
#include <strings.h>

namespace {

// The glyphs a DOS screen drew for the bytes 0x00 to 0x1F, as Unicode code
// points.  iconv maps these bytes to the control codes themselves, so this
// one table is written here.  NUL drew nothing: a space.
constexpr char16_t control_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // ☺☻♥♦♣♠•
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // ◘○◙♂♀♪♫☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // ►◄↕‼¶§▬↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ↑↓→←∟↔▲▼
};
constexpr char16_t delete_glyph = 0x2302;  // ⌂

std::string utf8_of(char16_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// ^@ to ^_ for 0x00 to 0x1F, ^? for DEL.
std::string caret(unsigned char c) {
  return {'^', static_cast<char>(c == 0x7F ? '?' : c + 0x40)};
}

// A byte as cat -v shows it from 0x80 on: M- and the byte below 0x80.
std::string meta(unsigned char c) {
  unsigned char low = static_cast<unsigned char>(c - 0x80);
  return "M-" + (low < 0x20 || low == 0x7F ? caret(low) : std::string(1, static_cast<char>(low)));
}

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0
// when it is none (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short).
size_t utf8_length(std::string_view s) {
  auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
  auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return byte(i) >= lo && byte(i) <= hi;
  };
  unsigned char c = byte(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

bool is_utf8(const char* codeset) {
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// One CP437 byte through `cd`, or "?" when it has no form there.  A form
// holding a control byte is refused too, so that no converter, however
// odd, sends one raw.  In an 8-bit set the bytes 0x80 to 0x9F are C1
// controls to a terminal (0x9B starts a sequence as ESC [ does) even where
// the set draws a character there, as KOI8-R does: a character whose form
// is such a byte is shown as control bytes are.
std::string converted(iconv_t cd, unsigned char byte, bool utf8) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
  char in = static_cast<char>(byte);
  char out[16];
  char* in_at = &in;
  char* out_at = out;
  size_t in_left = 1, out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &out_at, &out_left) == static_cast<size_t>(-1))
    return "?";
  std::string form(out, static_cast<size_t>(out_at - out));
  if (utf8) {
    for (unsigned char c : form)
      if (c < 0x20 || c == 0x7F) return "?";
    return form.empty() ? "?" : form;
  }
  if (form.size() == 1 && static_cast<unsigned char>(form[0]) >= 0x80 &&
      static_cast<unsigned char>(form[0]) <= 0x9F)
    return meta(static_cast<unsigned char>(form[0]));
  for (unsigned char c : form)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "?";
  return form.empty() ? "?" : form;
}

}  // namespace

// Bytes 0x20 to 0x7E are the same in CP437 and every character set a
// terminal uses; the rest get their form from the tables above or iconv.
screen_view::screen_view(const char* codeset) : utf8_(is_utf8(codeset)) {
  for (int c = 0x20; c < 0x7F; ++c) text_form_[c] = std::string(1, static_cast<char>(c));
  for (int c = 0; c < 0x20; ++c)
    text_form_[c] = utf8_ ? utf8_of(control_glyphs[c]) : caret(static_cast<unsigned char>(c));
  text_form_[0x7F] = utf8_ ? utf8_of(delete_glyph) : caret(0x7F);
  std::string to = utf8_ ? "UTF-8" : std::string(codeset) + "//TRANSLIT";
  iconv_t cd = iconv_open(to.c_str(), "CP437");
  for (int c = 0x80; c < 0x100; ++c) text_form_[c] = converted(cd, static_cast<unsigned char>(c), utf8_);
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

// CP437 is a single-byte set, so text written in pieces converts piece by
// piece, byte by byte.
void screen_view::show_text(std::string_view text, std::string* shown) const {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      *shown += static_cast<char>(c);
    else
      *shown += text_form_[c];
  }
}

// A message carries this machine's paths, in its own character set, so
// printable bytes go out unchanged.  C1 controls are caught as well: CSI
// (0x9B) starts an escape sequence as ESC [ does.  In UTF-8 they are the
// pairs 0xC2 0x80 to 0xC2 0x9F, and a byte that is no part of a
// well-formed sequence goes out as M- notation too, since a terminal may
// take a lone 0x9B for CSI; in an 8-bit set, the bytes 0x80 to 0x9F.
void screen_view::show_message(std::string_view text, std::string* shown) const {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\n') {
      *shown += '\n';
    } else if (c < 0x20 || c == 0x7F) {
      *shown += caret(c);
    } else if (c < 0x80) {
      *shown += static_cast<char>(c);
    } else if (!utf8_) {
      if (c <= 0x9F)
        *shown += meta(c);
      else
        *shown += static_cast<char>(c);
    } else if (size_t len = utf8_length(text.substr(i)); len == 0) {
      *shown += meta(c);
    } else if (c == 0xC2 && next <= 0x9F) {
      *shown += meta(next);
      ++i;
    } else {
      shown->append(text, i, len);
      i += len - 1;
    }
  }
}
