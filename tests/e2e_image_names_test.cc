// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: an image's names as its mount shows them.  One small tree
// whose names hold "-", lower case and more than 8.3 allows, authored by
// genisoimage and by xorriso with Rock Ridge and Joliet names, with one of
// them, and with neither; each image converted with -r and compared with
// the tree itself converted as a directory.

#include <algorithm>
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

// CPM/AZTEC-C lists two files in lower case and one the disc lacks; DOCS
// has only 00-INDEX.TXT, which an 8.3 disc spells 00_INDEX.TXT; Games is
// spelt in mixed case; Long-File-Names has no list and files whose names
// are longer than 8.3, which --all-files lists.  Every file dated alike,
// so that the dates of tree and image agree.
void make_tree(const test_dir& td) {
  td.write("tree/cpm/aztec-c/FILES.BBS",
           "aztec-c.zip      The Aztec C compiler\r\n"
           "readme.txt       Read this first\r\n"
           "missing.zip      Not on the disc\r\n");
  td.write("tree/cpm/aztec-c/aztec-c.zip", std::string(1234, 'z'));
  td.write("tree/cpm/aztec-c/readme.txt", "hi\n");
  td.write("tree/docs/00-index.txt",
           "read-me.1st      First\r\n"
           "long-name.text   A name longer than 8.3\r\n");
  td.write("tree/docs/read-me.1st", "y\n");
  td.write("tree/docs/long-name.text", "x\n");
  td.write("tree/Games/files.bbs", "MAZE.EXE         Maze\r\n");
  td.write("tree/Games/maze.exe", "m\n");
  td.write("tree/Long-File-Names/a-long-file-name.txt", "long\n");
  td.write("tree/Long-File-Names/Mixed-Case.Zip", "mixed\n");
  for (const char* f : {"Long-File-Names/a-long-file-name.txt", "Long-File-Names/Mixed-Case.Zip",
                        "cpm/aztec-c/FILES.BBS", "cpm/aztec-c/aztec-c.zip",
                        "cpm/aztec-c/readme.txt", "docs/00-index.txt", "docs/read-me.1st",
                        "docs/long-name.text", "Games/files.bbs", "Games/maze.exe"})
    td.touch_utc(std::string("tree/") + f, 1995, 6, 15, 12, 0, 0);
}

const std::vector<std::string> lists = {"--all-files", "--lists", "FILES.BBS,00-INDEX.TXT"};

// A run of the disc with -r and the lists, and its areas file with its
// lines sorted: the walk takes directories in the order the volume holds
// them, which a tree and an image need not share.
using converted = disc_run;

converted convert(const test_dir& td, const std::string& root,
                  const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"-r"};
  args.insert(args.end(), lists.begin(), lists.end());
  args.insert(args.end(), options.begin(), options.end());
  converted c = convert_disc(td, root, args, "17");
  std::vector<std::string> lines;
  std::istringstream areas(c.areas);
  for (std::string line; std::getline(areas, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  c.areas.clear();
  for (const std::string& line : lines) c.areas += line + "\n";
  return c;
}

struct authored {
  const char* name;
  bool xorriso;
  std::vector<std::string> options;
};

const authored mount_forms[] = {
    {"genisoimage, Rock Ridge and Joliet", false, {"-R", "-J"}},
    {"genisoimage, Rock Ridge", false, {"-R"}},
    {"genisoimage, Joliet", false, {"-J"}},
    {"xorriso, Rock Ridge and Joliet", true, {"-R", "-J"}},
    {"xorriso, Rock Ridge", true, {}},
    {"xorriso, Joliet", true, {"--norock", "-J"}},
};
const authored primary_forms[] = {
    {"genisoimage, -iso-level 1", false, {"-iso-level", "1"}},
    {"xorriso, -iso-level 1", true, {"--norock", "-iso-level", "1"}},
};

bool author(const test_dir& td, const authored& a, const std::string& iso) {
  if (a.xorriso ? xorriso_path().empty() : genisoimage_path().empty()) return false;
  if (a.xorriso)
    author_image_xorriso(td.at("tree"), iso, a.options);
  else
    author_image(td.at("tree"), iso, a.options);
  return true;
}

const std::string aztec_listing =
    listing_head +
    "\r\naztec-c.zip      1234  06-15-95  The Aztec C compiler"
    "\r\nreadme.txt          3  06-15-95  Read this first"
    "\r\nmissing.zip         0  OFF-LINE  Not on the disc";

// With Rock Ridge or Joliet names an image gives the listings and areas
// its tree gives, byte for byte: in the DIR form, which holds no name
// longer than 12 characters and so leaves out those of both alike, and
// in Synchronet's form, which holds the longer names.
TEST(image_names, mount_names_give_what_the_tree_gives) {
  test_dir td;
  make_tree(td);
  const struct {
    const char* form;
    std::vector<std::string> options;
    std::string aztec, docs, long_names;  // the tree's listings
  } forms[] = {
      {"DIR", {}, "AZTEC-C:" + aztec_listing, "DOCS:" + listing_head + "\r\nread-me.1st         2  06-15-95  First",
       "LONG-F~1:" + listing_head},
      {"synchronet", {"--board", "synchronet"},
       "AZTEC-C:aztec-c.zip      1234  06-15-95  The Aztec C compiler\r\n"
       "readme.txt          3  06-15-95  Read this first\r\n"
       "missing.zip         0  OFF-LINE  Not on the disc\r\n",
       "DOCS:read-me.1st         2  06-15-95  First\r\n",
       // a-long-file-name.txt leaves its size no room before the date.
       "LONG-F~1:Mixed-Case.Zip      6  06-15-95  \r\n"},
  };
  for (const auto& f : forms) {
    converted tree = convert(td, td.at("tree"), f.options);
    ASSERT_EQ(tree.status, 0) << f.form;
    ASSERT_EQ(tree.names, ".zentraf-listings AREAS AZTEC-C DOCS GAMES LONG-F~1") << f.form;
    ASSERT_EQ(tree.listings.size(), 4u) << f.form;
    EXPECT_EQ(tree.listings[0], f.aztec) << f.form;
    EXPECT_EQ(tree.listings[1], f.docs) << f.form;
    EXPECT_EQ(tree.listings[3], f.long_names) << f.form;
    for (const authored& a : mount_forms) {
      std::string name = std::string(a.name) + ", " + f.form;
      std::string iso = td.at(std::string("cd") + (a.xorriso ? "x" : "g") + ".iso");
      if (!author(td, a, iso)) {
        ADD_FAILURE() << name << ": " << (a.xorriso ? no_xorriso : no_genisoimage);
        continue;
      }
      converted image = convert(td, iso, f.options);
      EXPECT_EQ(image.status, 0) << name;
      EXPECT_EQ(image.names, tree.names) << name;
      EXPECT_EQ(image.listings, tree.listings) << name;
      EXPECT_EQ(image.areas, tree.areas) << name;
    }
  }
}

// An image without either, and --iso-names on any image, give the primary
// names: the files the lists spell with "-" are missing, and 00_INDEX.TXT
// is no list of those asked for, so --all-files lists DOCS.
TEST(image_names, primary_names_without_them_or_with_iso_names) {
  test_dir td;
  make_tree(td);
  const std::string primary_aztec =
      listing_head +
      "\r\naztec-c.zip         0  OFF-LINE  The Aztec C compiler"
      "\r\nREADME.TXT          3  06-15-95  Read this first"
      "\r\nmissing.zip         0  OFF-LINE  Not on the disc";
  std::vector<std::pair<const authored*, std::vector<std::string>>> runs;
  for (const authored& a : primary_forms) runs.push_back({&a, {}});
  for (const authored& a : mount_forms) runs.push_back({&a, {"--iso-names"}});
  for (const auto& [a, options] : runs) {
    std::string name = std::string(a->name) + (options.empty() ? "" : ", --iso-names");
    std::string iso = td.at("cd.iso");
    if (!author(td, *a, iso)) {
      ADD_FAILURE() << name << ": " << (a->xorriso ? no_xorriso : no_genisoimage);
      continue;
    }
    converted image = convert(td, iso, options);
    EXPECT_EQ(image.status, 0) << name;
    EXPECT_EQ(image.names, ".zentraf-listings AREAS AZTEC_C DOCS GAMES LONG_FIL") << name;
    EXPECT_EQ(image.listings,
              (std::vector<std::string>{
                  "AZTEC_C:" + primary_aztec,
                  "DOCS:" + listing_head +
                      "\r\nLONG_NAM.TEX        2  06-15-95  \r\nREAD_ME.1ST         2  06-15-95  ",
                  "GAMES:" + listing_head + "\r\nMAZE.EXE            2  06-15-95  Maze",
                  "LONG_FIL:" + listing_head +
                      "\r\nA_LONG_F.TXT        5  06-15-95  "
                      "\r\nMIXED_CA.ZIP        6  06-15-95  "}))
        << name;
  }
}

// A list finds its file by either of its names: the primary spelling on a
// Rock Ridge or a Joliet disc finds the file, which the listing shows as
// the disc's mount spells it; the list file itself is found by its primary
// name too.  On a Joliet disc the primary name is that of the primary
// tree's record of the same data.
TEST(image_names, a_list_finds_a_file_by_its_primary_name) {
  const authored forms[] = {
      {"genisoimage, Rock Ridge", false, {"-R"}},
      {"genisoimage, Joliet", false, {"-J"}},
      {"xorriso, Joliet", true, {"--norock", "-J"}},
  };
  test_dir td;
  td.write("tree/cpm/aztec-c/00-index.txt",
           "AZTEC_C.ZIP      By its primary name\r\n"
           "aztec-c.zip      By its own name\r\n");
  td.write("tree/cpm/aztec-c/aztec-c.zip", std::string(1234, 'z'));
  td.touch_utc("tree/cpm/aztec-c/aztec-c.zip", 1995, 6, 15, 12, 0, 0);
  for (const authored& a : forms) {
    std::string iso = td.at("cd.iso");
    if (!author(td, a, iso)) {
      ADD_FAILURE() << a.name << ": " << (a.xorriso ? no_xorriso : no_genisoimage);
      continue;
    }
    std::filesystem::remove_all(td.at("out"));
    td.mkdir("out");
    run_result r = zentraf({"-q", "-r", "--lists", "00_INDEX.TXT", iso, td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << a.name << ": " << r.out;
    EXPECT_EQ(td.list("out"), ".zentraf-listings AZTEC-C") << a.name;
    EXPECT_EQ(td.exists("out/AZTEC-C") ? td.read("out/AZTEC-C") : "",
              listing_head +
                  "\r\naztec-c.zip      1234  06-15-95  By its primary name"
                  "\r\naztec-c.zip      1234  06-15-95  By its own name")
        << a.name;
  }
}

// A list line naming the primary name finds a file whose mount name the
// DIR form cannot hold, longer than 12 characters or with a blank: the
// run names the file and lists the rest; with --iso-names the listing
// shows the primary names, which it holds.
TEST(image_names, a_name_the_dir_form_cannot_hold_is_named_not_written) {
  const authored forms[] = {
      {"genisoimage, Rock Ridge", false, {"-R"}},
      {"genisoimage, Joliet", false, {"-J"}},
      {"xorriso, Rock Ridge", true, {}},
  };
  test_dir td;
  td.write("tree/docs/00-index.txt",
           "LONG_NAM.TEX     Longer than 12\r\n"
           "MY_FILE.TXT      With a blank\r\n"
           "READ_ME.1ST      Short\r\n");
  td.write("tree/docs/long-name.text", "x\n");
  td.write("tree/docs/my file.txt", "xy\n");
  td.write("tree/docs/read-me.1st", "y\n");
  for (const char* f : {"docs/long-name.text", "docs/my file.txt", "docs/read-me.1st"})
    td.touch_utc(std::string("tree/") + f, 1995, 6, 15, 12, 0, 0);
  const std::string why = ": not listed: the board's DIR listing holds a name ";
  const std::string dos_names = "; --iso-names gives the disc's DOS names\r\n";
  for (const authored& a : forms) {
    std::string iso = td.at("cd.iso");
    if (!author(td, a, iso)) {
      ADD_FAILURE() << a.name << ": " << (a.xorriso ? no_xorriso : no_genisoimage);
      continue;
    }
    std::filesystem::remove_all(td.at("out"));
    td.mkdir("out");
    run_result r = zentraf({"-r", "--lists", "00_INDEX.TXT", iso, td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << a.name << ": " << r.out;
    const std::string shown = listing_head + "\r\nread-me.1st         2  06-15-95  Short";
    EXPECT_EQ(td.exists("out/DOCS") ? td.read("out/DOCS") : "", shown) << a.name;
    EXPECT_EQ(r.out, "\r\n" + shown + "zentraf: " + iso + "/docs/long-name.text" + why +
                         "of at most 12 characters" + dos_names + "zentraf: " + iso + "/docs/my file.txt" + why +
                         "without a blank" + dos_names)
        << a.name;
    r = zentraf({"-q", "-r", "--iso-names", "--lists", "00_INDEX.TXT", iso, td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << a.name << ": " << r.out;
    EXPECT_EQ(r.out, "") << a.name;
    EXPECT_EQ(td.exists("out/DOCS") ? td.read("out/DOCS") : "",
              listing_head +
                  "\r\nLONG_NAM.TEX        2  06-15-95  Longer than 12"
                  "\r\nMY_FILE.TXT         3  06-15-95  With a blank"
                  "\r\nREAD_ME.1ST         2  06-15-95  Short")
        << a.name;
  }
}

}  // namespace
