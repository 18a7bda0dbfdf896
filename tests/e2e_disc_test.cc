// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: whole discs.  A nested layout walked with -r from a tree and
// from its image, raw images against the ISO they were made from, and
// crafted images whose records try to leave the listing directory, hide,
// lie about their size or lead back to the root.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/crafted_image.h"
#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/raw_image.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// Every file in the listing directory `dir` with its bytes, but the
// record, which names a tree and an image each its own way.
std::map<std::string, std::string> listings(const test_dir& td, const std::string& dir) {
  std::map<std::string, std::string> all;
  for (const auto& name : td.readdir_order(dir))
    if (name != ".zentraf-listings") all[name] = td.read(dir + "/" + name);
  return all;
}

// A FILES.BBS naming FOO.ZIP and a file the disc lacks.
void make_list(const test_dir& td, const std::string& dir, const std::string& desc) {
  td.write(dir + "/FOO.ZIP", std::string(1234, 'z'));
  td.touch_utc(dir + "/FOO.ZIP", 1993, 1, 15, 12, 0, 0);
  td.write(dir + "/FILES.BBS", "FOO.ZIP          " + desc + "\r\n"
                               "                               | continued\r\n"
                               "GONE.ZIP         Not on the disc\r\n");
}

// A shareware disc's shape: lists at depths 1 to 3, a level without one.
void make_nested(const test_dir& td, const std::string& root) {
  make_list(td, root + "/CPM", "Top");
  make_list(td, root + "/CPM/UTILS", "Middle");
  make_list(td, root + "/CPM/UTILS/DIRUTL", "Deep");
  td.mkdir(root + "/MSDOS/GAMES");
  make_list(td, root + "/MSDOS/GAMES/ARCADE", "Arcade");
  td.write(root + "/README.TXT", "read me\r\n");
}

TEST(disc, nested_tree_and_its_image_list_alike) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_nested(td, "tree");
  author_image(td.at("tree"), td.at("cd.iso"), {});
  td.mkdir("from_tree");
  td.mkdir("from_image");
  run_result tree = zentraf({"-r", td.at("tree"), td.at("from_tree") + "/", "17"});
  run_result image = zentraf({"-r", td.at("cd.iso"), td.at("from_image") + "/", "17"});
  ASSERT_EQ(tree.status, 0) << tree.out;
  ASSERT_EQ(image.status, 0) << image.out;
  EXPECT_EQ(td.list("from_tree"), ".zentraf-listings ARCADE CPM DIRUTL UTILS");
  EXPECT_EQ(listings(td, "from_image"), listings(td, "from_tree"));
  EXPECT_EQ(td.read("from_tree/DIRUTL"),
            listing_head + "\r\nFOO.ZIP          1234  01-15-93  Deep continued"
                           "\r\nGONE.ZIP            0  OFF-LINE  Not on the disc");
}

// BIN/CUE, a .bin with its .cue beside it and a cdrdao TOC give, byte for
// byte, the listings of the ISO image they were made from.
TEST(disc, raw_images_list_as_their_iso) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_nested(td, "tree");
  author_image(td.at("tree"), td.at("cd.iso"), {"-R"});
  const std::string iso = td.read("cd.iso");
  td.mkdir("want");
  ASSERT_EQ(zentraf({"-r", td.at("cd.iso"), td.at("want") + "/", "17"}).status, 0);
  const struct {
    const char* name;
    const char* file;  // what is converted
    std::string bytes;
    const char* other;  // written beside it
    std::string other_bytes;
  } cases[] = {
      {"BIN/CUE, MODE1", "m1.cue", cue_sheet("m1.bin", "MODE1/2352"), "m1.bin", raw_sectors(iso, 1)},
      {"BIN/CUE, MODE2 Form 1", "m2.cue", cue_sheet("m2.bin", "MODE2/2352"), "m2.bin",
       raw_sectors(iso, 2)},
      {".bin with its .cue beside it", "b.bin", raw_sectors(iso, 1), "b.cue",
       cue_sheet("b.bin", "MODE1/2352")},
      {"cdrdao TOC", "t.toc", toc_file(td.at("t.raw"), "MODE1_RAW"), "t.raw", raw_sectors(iso, 1)},
  };
  for (const auto& c : cases) {
    td.write(c.file, c.bytes);
    td.write(c.other, c.other_bytes);
    std::string out = std::string("out_") + c.file;
    td.mkdir(out);
    run_result r = zentraf({"-r", td.at(c.file), td.at(out) + "/", "17"});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
    EXPECT_EQ(listings(td, out), listings(td, "want")) << c.name;
  }
}

// Blocks of the crafted disc: the root, then one directory and one FILES.BBS
// per entry of the case.
constexpr uint32_t first_free = crafted_image::root_lsn + 1;

const std::string list_bytes = "README.TXT       Read me\r\n";

// A crafted disc whose root holds a FILES.BBS of its own (never converted),
// the directory GOOD (with a FILES.BBS naming README.TXT) and the
// directory records of `hostile`, each leading to a directory with a
// FILES.BBS of its own unless it gives its own extent.
std::string crafted_disc(const std::vector<record>& hostile) {
  crafted_image img(64);
  uint32_t next = first_free;
  std::vector<record> root;
  auto add_dir = [&](record r) {
    if (r.lsn == 0) {  // a directory of its own, with a list
      uint32_t dir = next++, data = next++;
      img.data(data, list_bytes);
      r.size = img.directory(dir, crafted_image::root_lsn,
                             {{"FILES.BBS;1", data, static_cast<uint32_t>(list_bytes.size())},
                              {"README.TXT;1", data, 7}});
      r.lsn = dir;
    }
    r.flags |= is_dir;
    root.push_back(r);
  };
  add_dir({"GOOD", 0, 0});
  for (const record& r : hostile) add_dir(r);
  uint32_t root_list = next++;
  img.data(root_list, list_bytes);
  root.push_back({"FILES.BBS;1", root_list, static_cast<uint32_t>(list_bytes.size())});
  uint32_t size = img.directory(crafted_image::root_lsn, crafted_image::root_lsn, root);
  img.root(crafted_image::root_lsn, size);
  return img.bytes;
}

const std::string good_listing =
    listing_head + "\r\nREADME.TXT          7  06-15-95  Read me";

TEST(disc, hostile_records) {
  const std::string deep_escape = [] {
    std::string up;
    for (int i = 0; i < 40; ++i) up += "../";
    return up + "tmp/ESCAPED2";
  }();
  const struct {
    const char* name;
    std::vector<record> records;
    bool recursive;
    int status;
    std::string message;  // the message the run gives, "%" for the image; "" for none
  } cases[] = {
      {"climbs out of the listing directory", {{"../ESCAPED", 0, 0}}, false, 0, ""},
      {"climbs to the root and down again", {{deep_escape, 0, 0}}, false, 0, ""},
      {"three dots", {{"...", 0, 0}}, false, 0, ""},
      {"a dot name is hidden", {{".HIDDEN", 0, 0}}, false, 0, ""},
      {"a NUL in the name", {{std::string("A\0B", 3), 0, 0}}, false, 0, ""},
      {"a backslash in the name", {{"A\\B", 0, 0}}, false, 0, ""},
      {"a directory of 4 GiB", {{"HUGE", first_free + 10, 0xfffff800}}, false, 2,
       "Error: cannot read directory %/HUGE/: directory extent out of bounds at block " +
           std::to_string(first_free + 10)},
      {"a directory past the image's end", {{"PAST", 1000, 2048}}, false, 2,
       "Error: cannot read directory %/PAST/: directory extent out of bounds at block 1000"},
      // With -r the walk reads the tree before it converts: the message
      // still comes once, in its place.
      {"a directory past the image's end, with -r", {{"PAST", 1000, 2048}}, true, 2,
       "Error: cannot read directory %/PAST/: directory extent out of bounds at block 1000"},
      {"a record leading back to the root", {{"LOOP", crafted_image::root_lsn, 2048}}, true, 0,
       ""},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.write("disc/cd.iso", crafted_disc(c.records));
    td.mkdir("disc/out");
    std::vector<std::string> args = {td.at("disc/cd.iso"), td.at("disc/out") + "/", "17"};
    if (c.recursive) args.insert(args.begin(), "-r");
    run_result r = zentraf(args);
    std::string want_out = "\r\n" + good_listing;
    if (!c.message.empty()) {
      std::string message = c.message;
      message.replace(message.find('%'), 1, td.at("disc/cd.iso"));
      want_out += message + "\r\n";
    }
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, want_out) << c.name;
    EXPECT_EQ(td.list("disc/out"), ".zentraf-listings GOOD") << c.name;
    EXPECT_EQ(td.read("disc/out/GOOD"), good_listing) << c.name;
    EXPECT_EQ(td.list("disc"), "cd.iso out") << c.name << ": nothing written beside it";
    EXPECT_EQ(td.list(), "disc") << c.name;
  }
}

}  // namespace
