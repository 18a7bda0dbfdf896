// SPDX-License-Identifier: GPL-3.0-or-later
// What a terminal is sent for the screen's text.  The disc's CP437 bytes
// appear as the characters a DOS screen drew for them, in the terminal's
// character set, and messages appear as they are; in neither does a
// control character reach the terminal raw, since a FILES.BBS or a
// directory name on a disc could otherwise drive the terminal.
#pragma once

#include <array>
#include <string>
#include <string_view>

class screen_view {
 public:
  // For a terminal whose character set is `codeset`, as nl_langinfo(CODESET)
  // names it.  Every byte's form is worked out here, once, through iconv
  // in the current locale (which decides what //TRANSLIT finds).
  explicit screen_view(const char* codeset);

  // Appends disc text to `shown`.  LF, and a CR right before one, stay as
  // line ends.  In UTF-8 every other byte becomes the CP437 character it
  // stands for, control characters included (NUL a space).  In another
  // character set control characters appear in caret notation (^[) and
  // bytes from 0x80 on as the nearest the set has, "?" where it has none;
  // one whose nearest is a byte 0x80 to 0x9F, which a terminal takes for a
  // C1 control, in M- notation (M-^[ for 0x9B).
  void show_text(std::string_view text, std::string* shown) const;

  // Appends a message to `shown`: its bytes as they are, but control
  // characters other than LF in caret notation, C1 controls as M-^[ and
  // the like (in UTF-8 their two-byte form, elsewhere bytes 0x80 to 0x9F).
  // In UTF-8 a byte that is no part of a well-formed sequence is shown in
  // M- notation as well (M-I for a lone 0xC9).
  void show_message(std::string_view text, std::string* shown) const;

 private:
  std::array<std::string, 256> text_form_;
  bool utf8_;
};
