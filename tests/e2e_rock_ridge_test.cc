// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: what a Rock Ridge image holds beyond its names.  A tree
// deeper than ISO 9660 allows, whose deepest directories the authoring
// tool relocates, lists as the tree itself does; symbolic links in an
// image are never followed, each listed as a broken link on a tree is.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// The listings a run writes into the emptied out/, each as "NAME:text",
// and its areas file.
struct converted {
  int status;
  std::string names;
  std::vector<std::string> listings;
  std::string areas;
};

converted convert(const test_dir& td, const std::string& root,
                  const std::vector<std::string>& options = {}) {
  std::filesystem::remove_all(td.at("out"));
  td.mkdir("out");
  std::vector<std::string> args = {"-q", "--areas", td.at("out/AREAS")};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {root, td.at("out") + "/", "auto"});
  run_result r = zentraf(args);
  converted c{r.status, td.list("out"), {}, ""};
  std::istringstream names(c.names);
  for (std::string name; names >> name;) {
    if (name == "AREAS" || name == ".zentraf-listings") continue;
    c.listings.push_back(name + ":" + td.read("out/" + name));
  }
  if (td.exists("out/AREAS")) c.areas = td.read("out/AREAS");
  return c;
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

// A list in a/ names link.txt, a symbolic link, and real.txt; the image
// is authored from the tree, its links recorded as SL.  A link that leads
// off the disc, nowhere or round in a loop is broken on the tree, and the
// image lists it so; one to a file of the disc, or to a directory, the
// image does not follow either, where the tree does.
TEST(rock_ridge_images, symbolic_links_list_as_broken_ones) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  struct {
    const char* name;
    const char* link;    // in the tree
    const char* target;  // where it leads
    bool as_tree;        // the image lists what the tree lists
    const char* tree_link_line;
  } cases[] = {
      {"off the disc", "a/link.txt", "/etc/passwd", true, nullptr},
      {"dangling", "a/link.txt", "nowhere.txt", true, nullptr},
      {"a loop", "a/link.txt", "loop.txt", true, nullptr},
      {"above the root", "a/link.txt", "../../../../etc/passwd", true, nullptr},
      {"a file in another directory", "a/link.txt", "../b/target.txt", false,
       "\r\nlink.txt            7  06-15-95  A link"},
      {"a directory", "tob", "b", false, nullptr},
  };
  const std::string image_a = "A:" + listing_head + "\r\nlink.txt            0  OFF-LINE  A link" +
                              real_line;
  for (const auto& c : cases) {
    test_dir td;
    td.write("tree/a/FILES.BBS", "link.txt   A link\r\nreal.txt   Real\r\n");
    td.write("tree/a/real.txt", "r\n");
    td.write("tree/b/target.txt", "target\n");
    td.symlink("link.txt", "tree/a/loop.txt");
    td.symlink(c.target, std::string("tree/") + c.link);
    for (const char* f : {"a/real.txt", "b/target.txt"})
      td.touch_utc(std::string("tree/") + f, 1995, 6, 15, 12, 0, 0);
    author_image(td.at("tree"), td.at("cd.iso"), {"-R"});
    for (const char* walk : {"-r", "--all-files"}) {
      std::string what = std::string(c.name) + " " + walk;
      converted tree = convert(td, td.at("tree"), {walk});
      converted image = convert(td, td.at("cd.iso"), {walk});
      EXPECT_EQ(image.status, 0) << what;
      if (c.as_tree) {
        EXPECT_EQ(image.names, tree.names) << what;
        EXPECT_EQ(image.listings, tree.listings) << what;
      }
      if (std::string(walk) == "-r") {
        EXPECT_EQ(image.listings[0], image_a) << what;
      }
      if (c.tree_link_line && std::string(walk) == "-r") {
        EXPECT_EQ(tree.listings[0], "A:" + listing_head + c.tree_link_line + real_line) << what;
      }
      // tob, the link to b, is an area of the tree's root with
      // --all-files (b holds no list for -r); the image has no such
      // directory.
      bool dir_link = std::string(c.link) == "tob";
      bool recursive = std::string(walk) == "-r";
      EXPECT_EQ(tree.names, recursive  ? ".zentraf-listings A AREAS"
                            : dir_link ? ".zentraf-listings AREAS a b tob"
                                       : ".zentraf-listings AREAS a b")
          << what;
      EXPECT_EQ(image.names, recursive ? ".zentraf-listings A AREAS" : ".zentraf-listings AREAS a b")
          << what;
    }
  }
}

}  // namespace
