// SPDX-License-Identifier: GPL-3.0-or-later
// The board's DIR form, as the table of forms gives it by its board's
// name, written through the listing's writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "listing.h"
#include "listing_form.h"
#include "support/captured_stream.h"
#include "support/desc_text.h"
#include "support/listing_text.h"

namespace {

const listing_form* const dir = listing_form_named("pcboard");

// Runs `write` on a listing whose screen and file copies land in memory.
struct written {
  std::string screen, file;
};

written write_listing(const std::function<void(listing_out&)>& write) {
  captured screen, file;
  listing_out out{screen.out(), file.out(), max_rows, dir};
  write(out);
  return {screen.bytes(), file.bytes()};
}

TEST(dir_form, header_has_a_line_break_in_front_on_the_screen_only) {
  written w = write_listing(write_header);
  EXPECT_EQ(w.file, listing_head);
  EXPECT_EQ(w.screen, screen_head);
  EXPECT_EQ(w.file.find("Size"), 15u);
  EXPECT_EQ(w.file.find("Date"), 25u);
  EXPECT_EQ(w.file.find("Description"), 33u);
}

TEST(dir_form, entry_lines_keep_their_columns) {
  const struct {
    const char* what;
    const char* name;
    uint64_t size;
    int years_after_1980, mo, dy;  // the fields of the packed date
    const char* want;
  } cases[] = {
      {"plain", "FOO.ZIP", 1234, 13, 1, 15, "\r\nFOO.ZIP          1234  01-15-93  "},
      {"from 2000 on", "FOO.ZIP", 1, 21, 3, 2, "\r\nFOO.ZIP             1  03-02-01  "},
      {"packed date 0", "FOO.ZIP", 0, 0, 0, 0, "\r\nFOO.ZIP             0  00-00-80  "},
      {"eight-digit size", "BIG.ZIP", 99999999, 19, 12, 31, "\r\nBIG.ZIP      99999999  12-31-99  "},
      {"nine-digit size in the blanks before its field", "BIG.ZIP", 123456789, 19, 12, 31,
       "\r\nBIG.ZIP     123456789  12-31-99  "},
      {"over 4 GiB", "HUGE.ISO", 5368709120ull, 40, 6, 1, "\r\nHUGE.ISO   5368709120  06-01-20  "},
      {"a size up to the blank after the name", "NAMEOF11.ZI", 123456789, 0, 1, 1,
       "\r\nNAMEOF11.ZI 123456789  01-01-80  "},
      {"full name field", "AAAAAAAA.ZIP", 7, 0, 1, 1, "\r\nAAAAAAAA.ZIP        7  01-01-80  "},
      {"one-letter name", "A", 7, 0, 1, 1, "\r\nA                   7  01-01-80  "},
      {"three letters", "A.B", 7, 0, 1, 1, "\r\nA.B                 7  01-01-80  "},
      {"four letters", "AB.C", 7, 0, 1, 1, "\r\nAB.C                7  01-01-80  "},
      {"seven letters", "ABCDEFG", 7, 0, 1, 1, "\r\nABCDEFG             7  01-01-80  "},
      {"eight letters", "ABCDEFGH", 7, 0, 1, 1, "\r\nABCDEFGH            7  01-01-80  "},
      {"nine letters", "ABCDE.FGH", 7, 0, 1, 1, "\r\nABCDE.FGH           7  01-01-80  "},
      {"fields beyond the calendar", "FOO.ZIP", 7, 127, 15, 31,
       "\r\nFOO.ZIP             7  15-31-07  "},
  };
  for (const auto& c : cases) {
    auto fdate = static_cast<uint16_t>(c.years_after_1980 << 9 | c.mo << 5 | c.dy);
    written w = write_listing([&](listing_out& out) {
      write_entry(out, {c.name, c.size, fdate}, "");
    });
    EXPECT_EQ(w.file, c.want) << c.what;
    EXPECT_EQ(w.screen, c.want) << c.what;
  }
}

// A name longer than the name column or parted by a blank, and a size
// with no room before the date, are left out and noted; the entries
// around them are written.
TEST(dir_form, what_its_columns_cannot_hold_is_noted_not_written) {
  const std::string too_long =
      ": not listed: the board's DIR listing holds a name of at most 12 characters; --iso-names gives the "
      "disc's DOS names\n";
  const std::string blank =
      ": not listed: the board's DIR listing holds a name without a blank; --iso-names gives the disc's DOS "
      "names\n";
  const std::string wide =
      ": not listed: the board reads the date and the description by their columns, and this size leaves them "
      "no room there\n";
  captured screen, file;
  listing_out out{screen.out(), file.out(), max_rows, dir};
  out.dir = "/cd/D/";
  const uint16_t fdate = 13 << 9 | 1 << 5 | 15;
  write_entry(out, {"a-long-file-name.tar.gz", 7, fdate}, "Long");
  write_entry(out, {"FOO.ZIP", 1234, fdate}, "Kept");
  write_entry(out, {"MY FILE.ZIP", 7, fdate}, "Two words");
  write_offline_entry(out, "LONGNAME.TEXT", "Not here");
  write_entry(out, {"NAMEOF12.ZIP", 123456789, fdate}, "Wide");
  write_entry(out, {"NAMEOF11.ZI", 1234567890, fdate}, "Wider");
  write_offline_entry(out, "GONE.ZIP", "");
  const std::string want = "\r\nFOO.ZIP          1234  01-15-93  Kept\r\nGONE.ZIP            0  OFF-LINE  ";
  EXPECT_EQ(file.bytes(), want);
  EXPECT_EQ(screen.bytes(), want);
  EXPECT_EQ(out.entries, 2u);
  EXPECT_EQ(out.notes, (std::vector<std::string>{
                           "zentraf: /cd/D/a-long-file-name.tar.gz" + too_long,
                           "zentraf: /cd/D/MY FILE.ZIP" + blank,
                           "zentraf: /cd/D/LONGNAME.TEXT" + too_long,
                           "zentraf: /cd/D/NAMEOF12.ZIP" + wide,
                           "zentraf: /cd/D/NAMEOF11.ZI" + wide,
                       }));
}

TEST(dir_form, offline_entry_with_its_rows) {
  written w = write_listing([](listing_out& out) {
    write_offline_entry(out, "GONE.ZIP", "First row " + std::string(30, 'x') + " Second row");
  });
  const std::string want =
      "\r\nGONE.ZIP            0  OFF-LINE  First row " + std::string(30, 'x') +
      "\r\n                               | Second row";
  EXPECT_EQ(w.file, want);
  EXPECT_EQ(w.screen, want);
  EXPECT_EQ(w.file.find("First"), 2u + 33u);
  EXPECT_EQ(w.file.rfind("Second"), w.file.rfind('\n') + 1 + 33);
}

TEST(dir_form, counts_the_entries_written) {
  captured screen, file;
  listing_out out{screen.out(), file.out(), max_rows, dir};
  write_header(out);
  EXPECT_EQ(out.entries, 0u);
  write_entry(out, {"FOO.ZIP", 1, (13 << 9) | (1 << 5) | 1}, "A description long enough to take two rows of the listing");
  write_offline_entry(out, "GONE.ZIP", "");
  write_entry(out, {"BAR.ZIP", 2, (13 << 9) | (1 << 5) | 1}, "");
  EXPECT_EQ(out.entries, 3u);
  EXPECT_EQ(out.offline, 1u);
}

// A screen that keeps each piece the listing hands it, as a terminal's
// view would get them.
class piece_screen : public text_out {
 public:
  piece_screen() : text_out(-1, true) {}
  void write_dos(std::string_view text) override { pieces.emplace_back(text); }
  std::vector<std::string> pieces;
};

// A description longer than the file's buffer, without a row limit,
// after enough entries that the buffer is part full: both copies hold
// every row, and each piece the screen gets opens with a line break, so
// that no CR is parted from its LF.
TEST(dir_form, description_longer_than_the_buffer_reaches_both_copies_whole) {
  const std::string line = "\r\nFOO.ZIP          1234  01-15-93  ";
  const std::string row = "abcd abcd abcd abcd abcd abcd abcd abcd abcd";  // 44 characters
  std::string desc = row, rows = row;
  for (int i = 1; i < 2000; ++i) {
    desc += " " + row;
    rows += "\r\n                               | " + row;
  }
  std::string want;
  for (int i = 0; i < 500; ++i) want += line + row;
  want += line + rows;

  piece_screen screen;
  captured file;
  listing_out out{&screen, file.out(), 0, dir};
  for (int i = 0; i < 500; ++i) write_entry(out, {"FOO.ZIP", 1234, (13 << 9) | (1 << 5) | 15}, row);
  write_entry(out, {"FOO.ZIP", 1234, (13 << 9) | (1 << 5) | 15}, desc);

  EXPECT_EQ(file.bytes(), want);
  std::string shown;
  for (const std::string& p : screen.pieces) {
    EXPECT_TRUE(p.starts_with("\r\n")) << shown.size();
    shown += p;
  }
  EXPECT_EQ(shown, want);
}

// The description after its entry line: a short one whole on the entry
// line, a long one in rows, the first of them on the entry line.
TEST(dir_form, short_descriptions_whole_long_ones_wrapped) {
  const std::string line = "\r\nFOO.ZIP          1234  01-15-93  ";
  const std::string pad = "\r\n" + std::string(31, ' ') + "| ";
  const struct {
    const char* what;
    std::string desc;
    std::string want;
  } cases[] = {
      {"empty", "", ""},
      {"43 characters stay whole", spaced(43, {}), spaced(43, {})},
      {"45 characters, one row", spaced(45, {}), spaced(45, {})},
      {"two rows", spaced(60, {40}), chars(spaced(60, {40}), 1, 39) + pad +
                                         chars(spaced(60, {40}), 41, 60)},
      {"empty first row", spaced(60, {1}), pad + chars(spaced(60, {1}), 2, 46) + pad +
                                               chars(spaced(60, {1}), 47, 60)},
  };
  for (const auto& c : cases) {
    written w = write_listing([&](listing_out& out) {
      write_entry(out, {"FOO.ZIP", 1234, (13 << 9) | (1 << 5) | 15}, c.desc);  // 01-15-93
    });
    EXPECT_EQ(w.screen, line + c.want) << c.what;
    EXPECT_EQ(w.file, line + c.want) << c.what;
  }
}

}  // namespace
