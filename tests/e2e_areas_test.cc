// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a whole disc onto the board.  With -r the listings get DOS
// names, the same from a tree in any readdir order, from a mount's lower
// case and from the image; --areas writes the file of areas, replaced
// whole, with titles from DIRS.TXT, from a parent's lists or from the path.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

const std::string areas_head = "listing\tdirectory\ttitle\tentries\toffline\n";

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// The nested disc under `root`, its names in upper case or, as a mount
// shows them, in lower case, its directories created in the order given
// or the reverse, so that two trees are read in different orders.  UTILS
// is a name two directories with a list share; GAMES one that a directory
// without a list shares with one that has a list.
void make_disc(const test_dir& td, const std::string& root, bool in_lower, bool reversed) {
  auto at = [&](const std::string& n) { return root + "/" + (in_lower ? lower(n) : n); };
  struct dir {
    const char* path;
    const char* list;  // its FILES.BBS, or null for none
  };
  const std::vector<dir> dirs = {
      {"CPM", "FOO.ZIP          CP/M top\r\n"
              "UTILS     <DIR>  Utilities  for CP/M\r\n"},
      {"CPM/UTILS", "FOO.ZIP          Middle\r\nGONE.ZIP         Not on the disc\r\n"},
      {"CPM/UTILS/DIRUTL", "FOO.ZIP          Deep\r\n"},
      {"CPM/GAMES", "GONE.ZIP         Lost\r\nLOST.ZIP         Lost too\r\n"},
      {"MSDOS", nullptr},
      {"MSDOS/UTILS", "FOO.ZIP          DOS utils\r\n"},
      {"MSDOS/GAMES", nullptr},
      {"MSDOS/GAMES/ARCADE", "FOO.ZIP          Arcade\r\n"},
  };
  for (size_t k = 0; k < dirs.size(); ++k) {
    const dir& d = dirs[reversed ? dirs.size() - 1 - k : k];
    std::string path = d.path;
    td.mkdir(at(path));
    if (!d.list) continue;
    td.write(at(path + "/FOO.ZIP"), std::string(1234, 'z'));
    td.touch_utc(at(path + "/FOO.ZIP"), 1993, 1, 15, 12, 0, 0);
    td.write(at(path + "/FILES.BBS"), d.list);
  }
  td.write(at("DIRS.TXT"), "cpm             <DIR>            CP/M\t  software\r\n"
                           "msdos           <DIR>            MS-DOS programs\r\n");
  td.write(at("MSDOS/00_INDEX.TXT"), "UTILS      Utilities for\x1b[2J DOS\r\n");
}

// Each directory of the disc that has a list: its listing's name and the
// areas line after the listing's path, as the upper-case tree gives it.
const std::map<std::string, std::pair<std::string, std::string>> disc_listings = {
    {"CPM", {"CPM", "\t\\CPM\tCP/M software\t2\t1"}},
    {"CPM/UTILS", {"UTILS~1", "\t\\CPM\\UTILS\tUtilities for CP/M\t2\t1"}},
    {"CPM/UTILS/DIRUTL", {"DIRUTL", "\t\\CPM\\UTILS\\DIRUTL\tCPM/UTILS/DIRUTL\t1\t0"}},
    {"CPM/GAMES", {"GAMES", "\t\\CPM\\GAMES\tCPM/GAMES\t2\t2"}},
    {"MSDOS/UTILS", {"UTILS~2", "\t\\MSDOS\\UTILS\tUtilities for [2J DOS\t1\t0"}},
    {"MSDOS/GAMES/ARCADE", {"ARCADE", "\t\\MSDOS\\GAMES\\ARCADE\tMSDOS/GAMES/ARCADE\t1\t0"}},
};

// What each listing holds after its header.
const std::map<std::string, std::string> disc_bodies = {
    {"CPM", "\r\nFOO.ZIP          1234  01-15-93  CP/M top"
            "\r\nUTILS               0  OFF-LINE  Utilities  for CP/M"},
    {"UTILS~1", "\r\nFOO.ZIP          1234  01-15-93  Middle"
                "\r\nGONE.ZIP            0  OFF-LINE  Not on the disc"},
    {"DIRUTL", "\r\nFOO.ZIP          1234  01-15-93  Deep"},
    {"GAMES", "\r\nGONE.ZIP            0  OFF-LINE  Lost"
              "\r\nLOST.ZIP            0  OFF-LINE  Lost too"},
    {"UTILS~2", "\r\nFOO.ZIP          1234  01-15-93  DOS utils"},
    {"ARCADE", "\r\nFOO.ZIP          1234  01-15-93  Arcade"},
};

// The directories of `dir` + `rel` as a depth-first walk in readdir order
// meets them, in upper case, as paths below `dir`.  Every file of the disc
// has a dot in its name, and no directory.
void walk_order(const test_dir& td, const std::string& dir, const std::string& rel,
                std::vector<std::string>* out) {
  for (const auto& n : td.readdir_order(dir + "/" + rel)) {
    if (n.find('.') != std::string::npos) continue;
    out->push_back(upper(rel + n));
    walk_order(td, dir, rel + n + "/", out);
  }
}

// The areas file of a run into `prefix`, its lines in the order of `walk`.
std::string disc_areas(const std::string& prefix, const std::vector<std::string>& walk) {
  std::string text = areas_head;
  for (const auto& path : walk) {
    auto it = disc_listings.find(path);
    if (it != disc_listings.end()) text += prefix + it->second.first + it->second.second + "\n";
  }
  return text;
}

TEST(areas, one_disc_the_same_names_from_trees_and_image) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_disc(td, "upper", false, false);
  make_disc(td, "lower", true, true);
  author_image(td.at("upper"), td.at("cd.iso"), {});
  std::vector<std::string> upper_walk, lower_walk;
  walk_order(td, "upper", "", &upper_walk);
  walk_order(td, "lower", "", &lower_walk);
  ASSERT_NE(upper_walk, lower_walk) << "the two trees must be read in different orders";
  // An image holds its records sorted by name.
  const std::vector<std::string> image_walk = {
      "CPM", "CPM/GAMES", "CPM/UTILS", "CPM/UTILS/DIRUTL",
      "MSDOS", "MSDOS/GAMES", "MSDOS/GAMES/ARCADE", "MSDOS/UTILS"};

  struct {
    const char* name;
    std::string cd;
    bool in_lower;
    const std::vector<std::string>& walk;
  } cases[] = {
      {"tree", "upper", false, upper_walk},
      {"tree in lower case, read in another order", "lower", true, lower_walk},
      {"image", "cd.iso", false, image_walk},
  };
  for (const auto& c : cases) {
    std::string out = "out-" + c.cd, areas = "areas-" + c.cd + ".tsv";
    td.mkdir(out);
    run_result r = zentraf({"-r", "-q", "--areas", td.at(areas), td.at(c.cd), td.at(out) + "/", "17"});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(td.list(out), ".zentraf-listings ARCADE CPM DIRUTL GAMES UTILS~1 UTILS~2") << c.name;
    // A mount in lower case spells the files, and the paths below the
    // root that stand for a title, as it shows them.
    for (const auto& [listing, body] : disc_bodies) {
      std::string got = td.read(out + "/" + listing), want = listing_head + body;
      EXPECT_EQ(c.in_lower ? upper(got) : got, c.in_lower ? upper(want) : want)
          << c.name << " " << listing;
    }
    std::string got = td.read(areas), want = disc_areas(td.at(out) + "/", c.walk);
    EXPECT_EQ(c.in_lower ? upper(got) : got, c.in_lower ? upper(want) : want) << c.name;
  }
}

// Without -r the listings keep the names the directories have, case and
// all, and --areas still writes a line for each.
TEST(areas, without_recursion) {
  test_dir td;
  td.write("cd/utils/FOO.ZIP", std::string(1234, 'z'));
  td.write("cd/utils/files.bbs", "FOO.ZIP          A tool\r\nGONE.ZIP         Gone\r\n");
  td.write("cd/Long Name/FILES.BBS", "");
  td.write("cd/DIRS.TXT", "UTILS   <DIR>   Utilities\r\n");
  td.mkdir("out");
  run_result r = zentraf({"-q", "--areas=" + td.at("areas"), td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(td.list("out"), ".zentraf-listings Long Name utils");
  std::string lines[] = {td.at("out") + "/utils\t\\UTILS\tUtilities\t2\t1\n",
                         td.at("out") + "/Long Name\t\\LONG NAME\tLong Name\t0\t0\n"};
  std::string want = areas_head;
  for (const auto& n : td.readdir_order("cd"))
    if (n != "DIRS.TXT") want += lines[n == "utils" ? 0 : 1];
  EXPECT_EQ(td.read("areas"), want);
}

// The areas file is replaced whole, keeping its mode, with no scratch file
// left beside it.  A run that stops, or finds nothing to convert, leaves
// the old one as it was; one whose areas file cannot be created converts
// nothing.
TEST(areas, replaced_whole_or_not_at_all) {
  struct {
    const char* name;
    const char* cd;
    std::string areas;
    std::string out;
    int status;
    std::string message;  // after the areas path, or the root; "" for none
    bool replaced;
  } cases[] = {
      {"replaced", "cd", "board/areas", "out/", 0, "", true},
      {"nothing to convert", "empty", "board/areas", "out/", 2,
       "Error: nothing to convert in %/empty/", false},
      {"the listing directory is missing", "cd", "board/areas", "nowhere/", 2,
       "Error: cannot open output file %/nowhere/UTILS: No such file or directory\r\n", false},
      {"the areas file cannot be created", "cd", "missing/areas", "out/", 2,
       "Error: cannot open output file %/missing/areas: No such file or directory\r\n", false},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.write("cd/UTILS/FILES.BBS", "FOO.ZIP          A tool\r\n");
    td.mkdir("out");
    td.write("board/areas", "old areas");
    td.chmod("board/areas", 0640);
    td.mkdir("empty");
    run_result r = zentraf({"-r", "--areas", td.at(c.areas), td.at(c.cd), td.at(c.out), "17"});
    std::string message = c.message;
    if (size_t at = message.find('%'); at != std::string::npos) message.replace(at, 1, td.path());
    EXPECT_EQ(r.status, c.status) << c.name;
    if (!message.empty()) {
      EXPECT_NE(r.out.find(message), std::string::npos) << c.name << ": " << r.out;
    }
    EXPECT_EQ(td.read("board/areas"),
              c.replaced ? areas_head + td.at("out/UTILS") + "\t\\UTILS\tUTILS\t1\t1\n"
                         : "old areas")
        << c.name;
    EXPECT_EQ(td.mode("board/areas"), 0640) << c.name;
    EXPECT_EQ(td.list("board"), "areas") << c.name << ": nothing left beside it";
    EXPECT_EQ(td.list("out"), c.replaced ? ".zentraf-listings UTILS" : "") << c.name;
  }
}

}  // namespace
