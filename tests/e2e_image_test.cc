// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a CD-ROM image file given as the drive and read without a
// mount.  With --iso-names the listings are those of the disc in a DOS
// drive: the primary names in upper case, the dates as the disc records
// them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// A disc mastered in Tokyo from a tree spelt in lower case: EMPTY has no
// FILES.BBS; GAMES and UTILS list their files in lower case, UTILS also a
// file the disc hides and one it lacks.  The times are set in UTC so that
// each date is a day later in Tokyo, where the disc records it.
void make_tree(const test_dir& td) {
  td.mkdir("tree/empty");
  td.write("tree/games/files.bbs", "maze.txt         Maze\r\n");
  td.write("tree/games/maze.txt", std::string(99, 'm'));
  td.touch_utc("tree/games/maze.txt", 2001, 3, 1, 22, 0, 0);
  td.write("tree/utils/files.bbs",
           "foo.zip          Test archive\r\n"
           "readme           Read this first\r\n"
           "secret.txt       Hidden by the disc\r\n"
           "nosuch.zip       Listed but missing\r\n");
  td.write("tree/utils/foo.zip", std::string(1234, 'z'));
  td.touch_utc("tree/utils/foo.zip", 1993, 1, 14, 20, 0, 0);
  td.write("tree/utils/readme", std::string(300, 'r'));
  td.touch_utc("tree/utils/readme", 1995, 7, 3, 18, 30, 0);
  td.write("tree/utils/secret.txt", "s");
}

std::string author(const test_dir& td, const std::vector<std::string>& options) {
  std::vector<std::string> opts = options;
  opts.insert(opts.end(), {"-hidden", "secret.txt"});
  author_image(td.at("tree"), td.at("cd.iso"), opts, "Asia/Tokyo");
  return td.at("cd.iso");
}

const std::string games_listing = "\r\nMAZE.TXT           99  03-02-01  Maze";
const std::string utils_listing =
    "\r\nFOO.ZIP          1234  01-15-93  Test archive"
    "\r\nREADME            300  07-04-95  Read this first"
    "\r\nsecret.txt          0  OFF-LINE  Hidden by the disc"
    "\r\nnosuch.zip          0  OFF-LINE  Listed but missing";

// The same listings from a plain disc and from discs that also carry
// Joliet or Rock Ridge names: with --iso-names the primary names either
// way, as DOS sees them.
TEST(image, listings_as_from_the_disc) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  for (const auto& c : image_flavours) {
    test_dir td;
    make_tree(td);
    std::string iso = author(td, c.options);
    td.mkdir("out");
    run_result r = zentraf({"--iso-names", iso, td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, skip_message(iso + "/EMPTY") + screen_head + games_listing + screen_head +
                         utils_listing)
        << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), ".zentraf-listings GAMES UTILS") << c.name;
    EXPECT_EQ(td.read("out/GAMES"), listing_head + games_listing) << c.name;
    EXPECT_EQ(td.read("out/UTILS"), listing_head + utils_listing) << c.name;
  }
}

// A file that is no image, or an image damaged before its root directory
// can be read: the root cannot be searched, and nothing is written.
TEST(image, bad_image_cannot_be_read) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir made;
  make_tree(made);
  uint32_t root = root_dir_block(author(made, {}));
  std::string good = made.read("cd.iso");
  std::string noise;
  for (unsigned x = 12345; noise.size() < 40 * 2048;) {
    x = x * 1103515245 + 12345;
    noise.push_back(static_cast<char>(x >> 16));
  }
  const std::string at_root = " at block " + std::to_string(root);
  struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"empty file", "", "not a disc image zentraf reads"},
      {"random bytes", noise, "not a disc image zentraf reads"},
      {"truncated after the volume descriptors", good.substr(0, 18 * 2048),
       "directory extent out of bounds" + at_root},
      {"cut in the middle of the root directory", good.substr(0, root * 2048 + 1024),
       "unreadable directory" + at_root},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.write("cd.iso", c.bytes);
    td.mkdir("out");
    run_result r = zentraf({td.at("cd.iso"), td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "Error: cannot read directory " + td.at("cd.iso") + "/: " + c.reason + "\r\n")
        << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), "") << c.name;
  }
}

// An image cut inside a FILES.BBS: that directory's listing is not
// replaced by a short one, and the run ends with status 2.
TEST(image, image_cut_inside_files_bbs) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  std::string bbs;
  for (int i = 0; bbs.size() < 20000; ++i)
    bbs += "F" + std::to_string(1000000 + i) + ".ZIP     Entry number " + std::to_string(i) + "\r\n";
  td.write("tree/utils/files.bbs", bbs);
  author_image(td.at("tree"), td.at("whole.iso"), {});
  std::string image = td.read("whole.iso");
  size_t at = image.find(bbs.substr(0, 100));
  ASSERT_NE(at, std::string::npos);
  td.write("cd.iso", image.substr(0, at + 10000));
  td.write("out/UTILS", "the old listing\r\n");
  run_result r = zentraf({td.at("cd.iso"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  // The list is read in one piece, which the cut image cannot give: the
  // reason names the block that piece starts at, the list's first.
  const std::string missing = std::to_string(at / 2048);
  EXPECT_TRUE(r.out.ends_with("Error: cannot read input file " + td.at("cd.iso") +
                              "/UTILS/FILES.BBS: unreadable data at block " + missing + "\r\n"))
      << r.out;
  EXPECT_EQ(td.read("out/UTILS"), "the old listing\r\n");
  EXPECT_EQ(td.list("out"), "UTILS");
}

}  // namespace
