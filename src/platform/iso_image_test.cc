// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/iso_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "support/image_authoring.h"
#include "support/search_report.h"
#include "support/test_dir.h"
#include "support/time_zone.h"

namespace {

// A packed date and time as "YYYY-MM-DD hh:mm:ss".
std::string unpacked(uint16_t date, uint16_t time) {
  char out[32];
  snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", (date >> 9) + 1980,
           (date >> 5) & 0x0f, date & 0x1f, time >> 11, (time >> 5) & 0x3f, (time & 0x1f) * 2);
  return out;
}

// Bytes that no two offsets of a file share in a short run, so that a block
// read twice or skipped shows.
std::string numbered_text(size_t size) {
  std::string out;
  for (int i = 0; out.size() < size; ++i) out += "line " + std::to_string(i) + "\r\n";
  out.resize(size);
  return out;
}

// A disc mastered in Tokyo from a tree spelt in lower case: UTILS holds
// files dated on both sides of 2000 and outside what DOS can date, a file
// the disc hides, a file of more than one read of 64 KiB and a
// subdirectory; GAMES holds one file.  The test itself runs in UTC, so a
// date moved through the record's zone offset shows.
class disc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
    use_utc();
    td.write("tree/utils/files.bbs", "FOO.ZIP  Archive\r\nREADME  Notes\r\n\x1aNOT.ME\r\n");
    td.write("tree/utils/foo.zip", std::string(1234, 'z'));
    td.write("tree/utils/readme", std::string(300, 'r'));
    td.write("tree/utils/old.txt", "o");
    td.write("tree/utils/future.txt", "f");
    td.write("tree/utils/secret.txt", "s");
    td.write("tree/utils/big.txt", big);
    td.mkdir("tree/utils/sub");
    td.write("tree/games/maze.txt", "m");
    // Tokyo 1993-01-15 12:34:56, 2003-07-04 02:30:10 (a day later there
    // than in UTC) and 2100-01-01 00:00:00 (a year later).
    td.touch_utc("tree/utils/foo.zip", 1993, 1, 15, 3, 34, 56);
    td.touch_utc("tree/utils/readme", 2003, 7, 3, 17, 30, 10);
    td.touch_utc("tree/utils/old.txt", 1975, 6, 1, 12, 0, 0);
    td.touch_utc("tree/utils/future.txt", 2120, 6, 1, 12, 0, 0);
    td.touch_utc("tree/games/maze.txt", 2099, 12, 31, 15, 0, 0);
  }

  // The image authored with `options` beside the tree.
  std::string author(const std::vector<std::string>& options, const std::string& name = "cd.iso") {
    std::vector<std::string> opts = options;
    opts.insert(opts.end(), {"-hidden", "secret.txt"});
    author_image(td.at("tree"), td.at(name), opts, "Asia/Tokyo");
    return td.at(name);
  }

  test_dir td;
  const std::string big = numbered_text(70001);
};

// The primary names, as DOS shows them: no ";1", no dot after a name
// without extension, upper case as recorded, even where the disc also
// carries Joliet or Rock Ridge names in the original spelling.  Files are
// read-only, the hidden one reported only when asked for, as are "." and
// "..", hidden directories as on a tree.
TEST_F(disc, names_and_attributes_as_dos_reports_them) {
  for (const auto& c : image_flavours) {
    search_context ctx;
    ctx.show_names(image_names::primary);
    std::string iso = author(c.options);
    EXPECT_EQ(search(ctx, iso + "/*.*", FA_DIREC), "GAMES=10 UTILS=10") << c.name;
    EXPECT_EQ(search(ctx, iso + "/UTILS/*.*", FA_DIREC),
              "BIG.TXT=01 FILES.BBS=01 FOO.ZIP=01 FUTURE.TXT=01 OLD.TXT=01 README=01 SUB=10")
        << c.name;
    EXPECT_EQ(search(ctx, iso + "/UTILS/S*", FA_DIREC | FA_HIDDEN), "SECRET.TXT=03 SUB=10")
        << c.name;
    EXPECT_EQ(search(ctx, iso + "/UTILS/*.*", 0),
              "BIG.TXT=01 FILES.BBS=01 FOO.ZIP=01 FUTURE.TXT=01 OLD.TXT=01 README=01")
        << c.name;
  }
}

// One literal lookup per FILES.BBS line: the name in any case finds the
// disc's entry by its Rock Ridge name, with its size and its date as
// recorded in Tokyo, clamped to what a packed date holds.  Lookups going from one directory to another
// and back each find their own directory's entries.
TEST_F(disc, literal_lookup_gives_recorded_size_and_date) {
  search_context ctx;
  std::string iso = author({"-R"});
  struct {
    const char* path;
    const char* name;
    int64_t size;
    const char* when;
  } cases[] = {
      {"/utils/foo.zip", "foo.zip", 1234, "1993-01-15 12:34:56"},
      {"/Utils/ReadMe", "readme", 300, "2003-07-04 02:30:10"},
      {"/UTILS/OLD.TXT", "old.txt", 1, "1980-01-01 00:00:00"},
      {"/UTILS/future.txt", "future.txt", 1, "2107-12-31 23:59:58"},
      {"/games/MAZE.TXT", "maze.txt", 1, "2100-01-01 00:00:00"},
      {"/utils/MAZE.TXT", nullptr, 0, ""},  // the directory before, not the one searched last
      {"/games/foo.zip", nullptr, 0, ""},
  };
  for (const auto& c : cases) {
    ffblk blk;
    if (!c.name) {
      EXPECT_EQ(findfirst(ctx, iso + c.path, &blk, 0), -1) << c.path;
      EXPECT_EQ(errno_of(blk.ff_failure), ENMFILE) << c.path;
      continue;
    }
    ASSERT_EQ(findfirst(ctx, iso + c.path, &blk, 0), 0) << c.path;
    EXPECT_EQ(blk.ff_name, c.name) << c.path;
    EXPECT_EQ(blk.ff_fsize, c.size) << c.path;
    EXPECT_EQ(blk.ff_attrib, FA_RDONLY) << c.path;
    EXPECT_EQ(unpacked(blk.ff_fdate, blk.ff_ftime), c.when) << c.path;
    EXPECT_EQ(findnext(&blk), -1) << c.path;
    EXPECT_EQ(errno_of(blk.ff_failure), ENMFILE) << c.path;
  }
}

// What a lookup does not report, and how it says so.
TEST_F(disc, lookups_that_find_nothing) {
  search_context ctx;
  std::string iso = author({});
  struct {
    const char* path;
    int attrib;
    const char* want;  // "" and ENMFILE, or what is found
    int err;
  } cases[] = {
      {"/UTILS/NOSUCH.ZIP", 0, "", ENMFILE},
      {"/UTILS/SUB", 0, "", ENMFILE},
      {"/UTILS/SUB", FA_DIREC, "SUB=10", ENMFILE},
      {"/UTILS/SECRET.TXT", 0, "", ENMFILE},
      {"/UTILS/secret.txt", FA_HIDDEN, "SECRET.TXT=03", ENMFILE},
      {"/UTILS/SUB/*.*", FA_DIREC, "", ENMFILE},
      {"/NOSUCH/FOO.ZIP", 0, "", ENOENT},
      {"/UTILS/FOO.ZIP/X", 0, "", ENOENT},
  };
  for (const auto& c : cases) {
    int err = 0;
    EXPECT_EQ(search(ctx, iso + c.path, c.attrib, &err), c.want) << c.path;
    EXPECT_EQ(err, c.err) << c.path;
  }
}

// A text file of the image read as any DOS text file: found by a
// lower-case path, CR dropped, Ctrl-Z ending the text.
TEST_F(disc, text_file_read_through_dos_rules) {
  search_context ctx;
  failure why;
  std::string iso = author({"-J"});
  std::unique_ptr<text_in> in = text_in::open(ctx, iso + "/utils/files.bbs", &why);
  ASSERT_NE(in, nullptr);
  std::string line, all;
  while (in->read_line(&line, 100)) all += line + "|";
  EXPECT_EQ(all, "FOO.ZIP  Archive|README  Notes|");
  EXPECT_FALSE(in->failed());
  EXPECT_EQ(text_in::open(ctx, iso + "/UTILS/NOSUCH.BBS", &why), nullptr);
  EXPECT_EQ(text_in::open(ctx, iso + "/UTILS/SUB", &why), nullptr);
}

// A file over more than one run of blocks, ending inside a block: every
// byte once, in order, and nothing of the block's padding.
TEST_F(disc, file_data_read_exactly) {
  std::string iso = author({});
  failure why;
  std::shared_ptr<iso_image> image = iso_image::open(iso, &why);
  ASSERT_NE(image, nullptr);
  std::unique_ptr<byte_source> src = image->open_file("UTILS/BIG.TXT", &why);
  ASSERT_NE(src, nullptr);
  std::string got;
  char buf[5000];  // not a multiple of a block
  long n;
  while ((n = src->read(buf, sizeof buf, &why)) > 0) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
}

// Archives are read out of order: a seek to any place of a file, on the
// image as on the tree, reads on from there, and one past the end or
// before the start is refused and changes nothing.
TEST_F(disc, seek_then_read_on_image_and_tree) {
  std::string iso = author({});
  // Each row is followed by a read of up to 3000 bytes.
  const struct {
    int64_t offset;
    int whence;
    int64_t want;  // the new place, -1 when refused
  } cases[] = {
      {0, SEEK_SET, 0},         {2047, SEEK_SET, 2047},   {2048, SEEK_SET, 2048},
      {69999, SEEK_SET, 69999}, {70001, SEEK_SET, 70001}, {70002, SEEK_SET, -1},
      {-1, SEEK_SET, -1},       {-22, SEEK_END, 69979},   {-70001, SEEK_END, 0},
      {1, SEEK_END, -1},        {100, SEEK_CUR, 6100},    {-9200, SEEK_CUR, -1},
      {-100, SEEK_CUR, 12000},
  };
  for (const std::string& path : {iso + "/UTILS/BIG.TXT", td.at("tree/utils/big.txt")}) {
    search_context search;
    failure why;
    std::unique_ptr<byte_source> src = open_source(search, path, &why);
    ASSERT_NE(src, nullptr) << path;
    int64_t here = 0;
    for (const auto& c : cases) {
      std::string what = path + " " + std::to_string(c.offset) + "/" + std::to_string(c.whence);
      EXPECT_EQ(src->seek(c.offset, c.whence), c.want) << what;
      if (c.want >= 0) here = c.want;
      char buf[3000];
      size_t got = 0;
      for (long n; got < sizeof buf && (n = src->read(buf + got, sizeof buf - got, &why)) > 0;)
        got += static_cast<size_t>(n);
      size_t expect = std::min<size_t>(sizeof buf, big.size() - static_cast<size_t>(here));
      ASSERT_EQ(got, expect) << what;
      EXPECT_TRUE(std::string(buf, got) == big.substr(static_cast<size_t>(here), got)) << what;
      here += static_cast<int64_t>(got);
    }
  }
}

// Files that are no image, or images damaged where the root lies: the
// search fails with an error, not with "no more files", and nothing opens.
TEST_F(disc, damaged_images_cannot_be_searched) {
  search_context ctx;
  failure why;
  std::string iso = author({});
  std::string image = td.read("cd.iso");
  uint32_t root = root_dir_block(iso);
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"text", "not a disc\r\n"},
      {"random bytes", numbered_text(64 * 2048)},
      {"cut after the volume descriptors", image.substr(0, 18 * 2048)},
      {"cut inside the root directory", image.substr(0, root * 2048 + 1024)},
  };
  for (const auto& c : cases) {
    std::string bad = td.at(std::string("bad-") + c.name);
    td.write(std::string("bad-") + c.name, c.bytes);
    int err = 0;
    EXPECT_EQ(search(ctx, bad + "/*.*", FA_DIREC, &err), "") << c.name;
    EXPECT_NE(err, ENMFILE) << c.name;
    EXPECT_EQ(text_in::open(ctx, bad + "/UTILS/FILES.BBS", &why), nullptr) << c.name;
  }
}

// An image cut inside a file's data, within the first read of 64 KiB or
// after it: the file opens, the read that reaches the cut fails rather than
// ending the text early, and what came before is the file's own text.
TEST_F(disc, image_cut_inside_a_file_fails_the_read) {
  search_context ctx;
  failure why;
  std::string iso = author({});
  std::string image = td.read("cd.iso");
  size_t at = image.find(big.substr(0, 64));
  ASSERT_NE(at, std::string::npos);
  for (size_t cut : {size_t{40000}, size_t{68000}}) {
    td.write("cut.iso", image.substr(0, at + cut));
    std::unique_ptr<text_in> in = text_in::open(ctx, td.at("cut.iso") + "/UTILS/BIG.TXT", &why);
    ASSERT_NE(in, nullptr) << cut;
    std::string line, got;
    for (size_t n = 0; in->read_line(&line, 100); ++n) got += (n ? "\r\n" : "") + line;
    EXPECT_TRUE(in->failed()) << cut;
    EXPECT_TRUE(big.starts_with(got)) << cut << ": " << got.size() << " bytes read";
    EXPECT_LE(got.size(), cut) << cut;
  }
}

// Only one image stays open; going from one to another and back gives
// each its own entries, and a search begun in the first goes on after the
// second was opened.
TEST_F(disc, searches_move_between_images) {
  search_context ctx;
  std::string a = author({}, "a.iso");
  td.write("tree/other/x.txt", "x");
  std::string b = author({}, "b.iso");
  ffblk walk;
  ASSERT_EQ(findfirst(ctx, a + "/*.*", &walk, FA_DIREC), 0);
  EXPECT_EQ(walk.ff_name, "GAMES");
  EXPECT_EQ(search(ctx, b + "/*.*", FA_DIREC), "GAMES=10 OTHER=10 UTILS=10");
  EXPECT_EQ(search(ctx, a + "/UTILS/FOO.ZIP", 0), "FOO.ZIP=01");
  ASSERT_EQ(findnext(&walk), 0);
  EXPECT_EQ(walk.ff_name, "UTILS");
  EXPECT_EQ(findnext(&walk), -1);
  EXPECT_EQ(search(ctx, b + "/OTHER/X.TXT", 0), "X.TXT=01");
}

}  // namespace
