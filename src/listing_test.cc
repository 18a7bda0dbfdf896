#include "listing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/captured_stream.h"
#include "support/listing_text.h"

namespace {

// Runs `write` on a listing whose screen and file copies land in memory.
struct written {
  std::string screen, file;
};

written write_listing(const std::function<void(listing_out&)>& write) {
  captured screen, file;
  listing_out out{screen.out(), file.out()};
  write(out);
  return {screen.bytes(), file.bytes()};
}

TEST(listing, header_has_a_line_break_in_front_on_the_screen_only) {
  written w = write_listing(write_header);
  EXPECT_EQ(w.file, listing_head);
  EXPECT_EQ(w.screen, screen_head);
  EXPECT_EQ(w.file.find("Size"), 15u);
  EXPECT_EQ(w.file.find("Date"), 25u);
  EXPECT_EQ(w.file.find("Description"), 33u);
}

TEST(listing, entry_lines_keep_their_columns_and_push_right_when_wide) {
  const struct {
    const char* what;
    const char* name;
    uint64_t size;
    int mo, dy, yr;
    const char* want;
  } cases[] = {
      {"plain", "FOO.ZIP", 1234, 1, 15, 93, "\r\nFOO.ZIP          1234  01-15-93  "},
      {"from 2000 on", "FOO.ZIP", 1, 3, 2, 101, "\r\nFOO.ZIP             1  03-02-101  "},
      {"packed date 0", "FOO.ZIP", 0, 0, 0, 80, "\r\nFOO.ZIP             0  00-00-80  "},
      {"nine-digit size", "BIG.ZIP", 123456789, 12, 31, 99,
       "\r\nBIG.ZIP      123456789  12-31-99  "},
      {"over 4 GiB", "HUGE.ISO", 5368709120ull, 6, 1, 120,
       "\r\nHUGE.ISO     5368709120  06-01-120  "},
      {"full name field", "AAAAAAAA.ZIP", 7, 1, 1, 80, "\r\nAAAAAAAA.ZIP        7  01-01-80  "},
      {"long name", "a-long-file-name.tar.gz", 7, 1, 1, 80,
       "\r\na-long-file-name.tar.gz        7  01-01-80  "},
  };
  for (const auto& c : cases) {
    written w = write_listing([&](listing_out& out) {
      write_entry_line(out, c.name, c.size, c.mo, c.dy, c.yr);
    });
    EXPECT_EQ(w.file, c.want) << c.what;
    EXPECT_EQ(w.screen, c.want) << c.what;
  }
}

TEST(listing, offline_continuation_and_description_text) {
  written w = write_listing([](listing_out& out) {
    write_offline_line(out, "GONE.ZIP");
    write_desc_text(out, "First row");
    write_cont_row(out, "Second row");
  });
  const std::string want =
      "\r\nGONE.ZIP      OFFLINE            First row"
      "\r\n                               | Second row";
  EXPECT_EQ(w.file, want);
  EXPECT_EQ(w.screen, want);
  EXPECT_EQ(w.file.find("First"), 2u + 33u);
  EXPECT_EQ(w.file.rfind("Second"), w.file.rfind('\n') + 1 + 33);
}

}  // namespace
