// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS naming and date rules: ASCII case folding, wildcard matching and
// the packing of dates and times; the directory part of a path.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos_rules.h"
#include "support/time_zone.h"

namespace {

// The bytes next to the letter ranges are the ones a wrong bound would change: folding adds 32,
// which would turn "@" into "`" and "[" into "{". Bytes from 0x80 up must come through as they
// are, since code pages disagree about their case.
TEST(dos_rules, folds_ascii_letters_only) {
  struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"", ""},
      {"FILES.BBS", "files.bbs"},
      {"MiXeD.Zip", "mixed.zip"},
      {"AZaz", "azaz"},
      {"@[`{", "@[`{"},  // the neighbours of A-Z and a-z
      {"\xc4\xe4\xff", "\xc4\xe4\xff"},  // bytes past ASCII stay
      {"0-9_~ .", "0-9_~ ."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folded(c.name), c.want) << c.name;
  }
}

// folded_equal() compares sizes before bytes, so a prefix is tried on either side: neither order
// may match or read past the shorter name. "@" and "`" differ by 32, just as a letter's two cases
// do, yet must stay different names.
TEST(dos_rules, names_equal_once_folded) {
  struct {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"FILES.BBS", "files.bbs", true},
      {"FILE_ID.DIZ", "File_Id.Diz", true},
      {"", "", true},
      {"FILES.BBS", "FILES.BB", false},    // a prefix is another name
      {"FILES.BB", "FILES.BBS", false},
      {"@", "`", false},                   // the neighbours of A-Z and a-z
      {"[", "{", false},
      {"Ä", "ä", false},             // bytes past ASCII do not fold
  };
  for (const auto& c : cases) EXPECT_EQ(folded_equal(c.a, c.b), c.want) << c.a << " " << c.b;
}

// dir_of() cuts just after the last "/" and keeps it, so a file name can be appended directly; a
// path that already ends in "/" comes back whole.
TEST(dos_rules, directory_part_of_a_path) {
  struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"disc.cue", ""},
      {"/disc.cue", "/"},
      {"cd/disc.cue", "cd/"},
      {"/srv/cd/", "/srv/cd/"},
      {"/srv/cd/disc.cue", "/srv/cd/"},
  };
  for (const auto& c : cases) EXPECT_EQ(dir_of(c.path), c.want) << c.path;
}

// Only the whole pattern "*.*" is special; in "FOO.*" the dot is literal, so "foo" fails. "*AB" on
// "aab" needs the backtrack: A takes the first a, B fails on the second, and the star then
// swallows one character and the match restarts from there. The row of forty a's fails in few
// steps because only the latest star is retried.
TEST(dos_rules, wildcards_match_ignoring_case) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "foo.tar.gz", true},
      {"*.*", ".profile", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"*.ZIP", "foo.zip", true},
      {"*.ZIP", "foo.zipx", false},
      {"*.ZIP", "zip", false},
      {"FOO.*", "foo.", true},
      {"FOO.*", "foo", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"F?O.ZIP", "fxo.zip", true},
      {"F?O.ZIP", "fo.zip", false},
      {"*A*B*", "xxaxxbxx", true},
      {"*A*B*", "xxbxxaxx", false},
      {"*AB", "aab", true},
      {"A*A*A*A*B", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"files.bbs", "FILES.BBS", true},
      {"[ab]", "a", false},
      {"[ab]", "[AB]", true},
      {"\xc4.TXT", "\xe4.txt", false},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

// The wanted fields are in UTC, so the zone is set before a clock is made. Times the clock cannot
// convert get year 0 or 9999 by their sign, and so land on the same two ends as the near misses.
TEST(dos_rules, packs_local_time_with_clamps) {
  use_utc();
  struct {
    const char* name;
    time_t when;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {"first moment", 315532800, 1980, 1, 1, 0, 0, 0},
      {"just before 1980", 315532799, 1980, 1, 1, 0, 0, 0},
      {"epoch", 0, 1980, 1, 1, 0, 0, 0},
      {"far past", LONG_MIN, 1980, 1, 1, 0, 0, 0},
      {"odd second", 951831931, 2000, 2, 29, 13, 45, 30},  // 13:45:31
      {"last moment", 4354819199, 2107, 12, 31, 23, 59, 58},
      {"just after 2107", 4354819200, 2107, 12, 31, 23, 59, 58},
      {"far future", LONG_MAX, 2107, 12, 31, 23, 59, 58},
  };
  for (const auto& c : cases) {
    uint16_t date = 0, time = 0;
    local_clock clock;
    pack_dos_time(clock, c.when, &date, &time);
    EXPECT_EQ(date, ((c.year - 1980) << 9) | (c.month << 5) | c.day) << c.name;
    // Seconds are stored halved: 13:45:31 packs 31 / 2 = 15, which is what the wanted 30 gives
    // too.
    EXPECT_EQ(time, (c.hour << 11) | (c.minute << 5) | (c.second / 2)) << c.name;
  }
}

// Outside 1980 to 2107 the whole date and time are replaced, not the year alone: 1979-12-31
// 23:59:59 becomes 1980-01-01 00:00:00. No clock takes part, so the zone does not matter.
TEST(dos_rules, packs_recorded_fields_with_clamps) {
  struct {
    const char* name;
    int in[6];    // year, month, day, hour, minute, second as recorded
    int want[6];  // what the packed date and time hold
  } cases[] = {
      {"year before 1980", {1979, 12, 31, 23, 59, 59}, {1980, 1, 1, 0, 0, 0}},
      {"first moment", {1980, 1, 1, 0, 0, 0}, {1980, 1, 1, 0, 0, 0}},
      {"odd second", {2000, 2, 29, 13, 45, 31}, {2000, 2, 29, 13, 45, 30}},
      {"last moment", {2107, 12, 31, 23, 59, 59}, {2107, 12, 31, 23, 59, 58}},
      {"year after 2107", {2108, 1, 1, 0, 0, 0}, {2107, 12, 31, 23, 59, 58}},
  };
  for (const auto& c : cases) {
    uint16_t date = 0, time = 0;
    pack_dos_fields(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5], &date, &time);
    EXPECT_EQ(date, ((c.want[0] - 1980) << 9) | (c.want[1] << 5) | c.want[2]) << c.name;
    EXPECT_EQ(time, (c.want[3] << 11) | (c.want[4] << 5) | (c.want[5] / 2)) << c.name;
  }
}

}  // namespace
