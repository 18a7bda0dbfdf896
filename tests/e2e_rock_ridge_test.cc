// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: what a Rock Ridge image holds beyond its names.  A tree
// deeper than ISO 9660 allows, whose deepest directories the authoring
// tool relocates, lists as the tree itself does; symbolic links in an
// image list as the same links on the tree do.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/disc_run.h"
#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using converted = disc_run;

converted convert(const test_dir& td, const std::string& root,
                  const std::vector<std::string>& options = {}) {
  return convert_disc(td, root, options, "auto");
}

// Eleven directories one inside the next, each with a list and a file.
void make_deep_tree(const test_dir& td) {
  std::string path = "tree";
  for (int i = 1; i <= 11; ++i) {
    path += "/lev" + std::to_string(i);
    td.write(path + "/FILES.BBS", "f" + std::to_string(i) + ".txt     File\r\n");
    td.write(path + "/f" + std::to_string(i) + ".txt", "x\n");
    td.touch_utc(path + "/f" + std::to_string(i) + ".txt", 1995, 6, 15, 12, 0, 0);
  }
}

// The areas line of the directory reached by `levels` levels, where the
// image's mount shows it.
std::string deep_area_line(int levels) {
  std::string dir, path;
  for (int i = 1; i <= levels; ++i) {
    std::string n = std::to_string(i);
    dir += "\\LEV" + n;
    path += (i > 1 ? "/lev" : "lev") + n;
  }
  return "LEV" + std::to_string(levels) + "\t" + dir + "\t" + path;
}

// The directories below the eighth level, which the image records in
// rr_moved, list where the tree has them, byte for byte as the tree
// itself lists, with Joliet names beside the Rock Ridge ones or without.
TEST(rock_ridge_images, relocated_directories_list_where_the_tree_has_them) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_deep_tree(td);
  converted tree = convert(td, td.at("tree"), {"-r"});
  ASSERT_EQ(tree.status, 0);
  ASSERT_EQ(tree.listings.size(), 11u);
  for (int levels : {8, 9, 11})
    EXPECT_NE(tree.areas.find("out/" + deep_area_line(levels) + "\t"), std::string::npos)
        << levels;
  const std::vector<std::vector<std::string>> forms = {{"-R"}, {"-R", "-J"}};
  for (const std::vector<std::string>& form : forms) {
    author_image(td.at("tree"), td.at("deep.iso"), form);
    for (const std::vector<std::string>& run : {std::vector<std::string>{"-r"},
                                                std::vector<std::string>{"-r", "--all-files"}}) {
      converted tree_run = convert(td, td.at("tree"), run);
      converted image = convert(td, td.at("deep.iso"), run);
      std::string what = form.back() + " " + run.back();
      EXPECT_EQ(image.status, 0) << what;
      EXPECT_EQ(image.names, tree_run.names) << what;
      EXPECT_EQ(image.listings, tree_run.listings) << what;
      EXPECT_EQ(image.areas, tree_run.areas) << what;
    }
  }
}

// With --iso-names the records show as they stand, as DOS shows them: the
// relocated directories under RR_MOVED, the eighth level first there.
TEST(rock_ridge_images, iso_names_show_the_relocated_directories_where_they_lie) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_deep_tree(td);
  author_image(td.at("tree"), td.at("deep.iso"), {"-R"});
  converted image = convert(td, td.at("deep.iso"), {"-r", "--iso-names"});
  EXPECT_EQ(image.status, 0);
  EXPECT_NE(image.areas.find("out/LEV7\t\\LEV1\\LEV2\\LEV3\\LEV4\\LEV5\\LEV6\\LEV7\t"),
            std::string::npos)
      << image.areas;
  EXPECT_NE(image.areas.find("out/LEV8\t\\RR_MOVED\\LEV8\tRR_MOVED/LEV8\t"), std::string::npos)
      << image.areas;
  EXPECT_NE(image.areas.find("out/LEV11\t\\RR_MOVED\\LEV8\\LEV9\\LEV10\\LEV11\t"),
            std::string::npos)
      << image.areas;
}

const std::string real_line = "\r\nreal.txt            2  06-15-95  Real";

// A list in a/ names link.txt, a symbolic link, and real.txt; tob, at the
// root, links to the directory b, and a/sub does too from below; the image
// is authored from the tree, its links recorded as SL.  Whatever link.txt
// leads to, the image lists what the tree lists, byte for byte: a file of
// the disc with its size and date, a link off the disc, to nothing, round
// in a loop or above the root as missing, and a directory not at all.  tob is an area
// of its own, as on the tree, and -r goes into neither link.
TEST(rock_ridge_images, symbolic_links_list_as_the_tree_lists_them) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  const std::string off_line = "\r\nlink.txt            0  OFF-LINE  A link";
  const std::string on_disc = "\r\nlink.txt            7  06-15-95  A link";
  const std::string no_line = "";  // a list line naming a directory is left out
  struct {
    const char* name;
    const char* target;  // of a/link.txt
    const std::string& line;
  } cases[] = {
      {"off the disc", "/etc/passwd", off_line},
      {"dangling", "nowhere.txt", off_line},
      {"a loop", "loop.txt", off_line},
      {"above the root", "../../../../etc/passwd", off_line},
      {"a directory", "../b", no_line},
      {"a file in another directory", "../b/target.txt", on_disc},
      {"a file through a linked directory", "../tob/target.txt", on_disc},
      {"a file through a linked directory below", "sub/./target.txt", on_disc},
      // sub/.. is the root, where sub leads: ../b is off the disc.
      {"a parent through a link", "sub/../../b/target.txt", off_line},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.write("tree/a/FILES.BBS", "link.txt   A link\r\nreal.txt   Real\r\n");
    td.write("tree/a/real.txt", "r\n");
    td.write("tree/b/target.txt", "target\n");
    td.write("tree/b/FILES.BBS", "target.txt  The target\r\n");
    td.symlink("link.txt", "tree/a/loop.txt");
    td.symlink("b", "tree/tob");
    td.symlink("../b", "tree/a/sub");
    td.symlink(c.target, "tree/a/link.txt");
    for (const char* f : {"a/real.txt", "b/target.txt"})
      td.touch_utc(std::string("tree/") + f, 1995, 6, 15, 12, 0, 0);
    author_image(td.at("tree"), td.at("cd.iso"), {"-R"});
    const std::vector<std::string> walks[] = {{"-r"}, {"--all-files"}, {"-r", "--all-files"}};
    for (const std::vector<std::string>& walk : walks) {
      std::string what = std::string(c.name) + " " + walk.back() + " " + walk.front();
      converted tree = convert(td, td.at("tree"), walk);
      converted image = convert(td, td.at("cd.iso"), walk);
      EXPECT_EQ(image.status, 0) << what;
      EXPECT_EQ(image.names, tree.names) << what;
      EXPECT_EQ(image.listings, tree.listings) << what;
      EXPECT_EQ(image.areas, tree.areas) << what;
    }
    converted image = convert(td, td.at("cd.iso"), {"-r"});
    EXPECT_EQ(image.names, ".zentraf-listings A AREAS B TOB") << c.name;
    ASSERT_EQ(image.listings.size(), 3u) << c.name;
    EXPECT_EQ(image.listings[0], "A:" + listing_head + c.line + real_line) << c.name;
    EXPECT_EQ(image.listings[2], "TOB:" + listing_head +
                                     "\r\ntarget.txt          7  06-15-95  The target")
        << c.name;
  }
}

}  // namespace
