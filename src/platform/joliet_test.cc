// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/joliet.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// UCS-2 big-endian of the ASCII `s`.
std::string ucs2(const std::string& s) {
  std::string out;
  // The zero byte is built by count, as a plain "\0" literal would add nothing: it ends at its
  // first NUL.
  for (char c : s) out += std::string(1, '\0') + c;
  return out;
}

TEST(joliet, names_in_utf8) {
  std::string cjk85, cjk86;
  // U+4E2D takes 3 bytes in UTF-8, so 85 of them make exactly the 255 allowed and one more makes
  // 258.
  for (int i = 0; i < 85; ++i) cjk85 += "\x4e\x2d";
  cjk86 = cjk85 + "\x4e\x2d";
  struct {
    const char* name;
    std::string recorded;
    const char* want;  // nullptr: no name
  } cases[] = {
      {"ASCII with its version", ucs2("00-index.txt;1"), "00-index.txt"},
      {"without a version", ucs2("Long File Name.doc"), "Long File Name.doc"},
      {"another version kept", ucs2("a.txt;2"), "a.txt;2"},
      {"trailing dots dropped", ucs2("readme..;1"), "readme"},
      {"Latin-1", "\x00\x63\x00\x61\x00\x66\x00\xe9"s, "caf\xc3\xa9"},
      {"two bytes in UTF-8", "\x03\xa9"s, "\xce\xa9"},
      {"three bytes", "\x4e\x2d\x00\x2e\x00\x74"s, "\xe4\xb8\xad.t"},
      {"a surrogate pair", "\xd8\x3d\xde\x00"s, "\xf0\x9f\x98\x80"},
      {"a high surrogate alone", "\xd8\x3d\x00\x61"s, "?a"},
      {"a low surrogate alone", "\xde\x00"s, "?"},
      {"an odd last byte", ucs2("ab") + "c", "ab"},
      {"255 bytes", cjk85, nullptr},
      {"258 bytes", cjk86, nullptr},
      {"a slash", ucs2("a/b"), nullptr},
      {"a backslash", ucs2("a\\b"), nullptr},
      {"a NUL", std::string("\0a\0\0", 4), nullptr},
      {"dot", ucs2("."), nullptr},
      {"dot dot", ucs2(".."), nullptr},
      {"empty", "", nullptr},
  };
  std::string three(255, ' ');
  for (size_t i = 0; i < 85; ++i) three.replace(3 * i, 3, "\xe4\xb8\xad");
  // Index 11 is the "255 bytes" case, so a case put in before it must move this number. The
  // pointer is into three, which has to stay unchanged until the loop is done.
  cases[11].want = three.c_str();
  for (const auto& c : cases) {
    // Text already there shows that joliet_name replaces its output rather than adding to it.
    std::string got = "left over";
    bool ok = joliet_name(c.recorded, &got);
    EXPECT_EQ(ok, c.want != nullptr) << c.name;
    // A null want has no text to compare, and a wrong refusal is already reported above.
    if (c.want && ok) {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

}  // namespace
