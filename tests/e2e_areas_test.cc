// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a whole disc onto the board.  With -r the listings get DOS
// names, the same from a tree in any readdir order, from a mount's lower
// case and from the image, whichever lists a run reads; --areas writes the
// file of areas in one order, replaced whole, with titles from DIRS.TXT,
// from a parent's lists or from the path.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

const std::string areas_head = "listing\tdirectory\tpath\ttitle\tentries\toffline\n";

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
// without a FILES.BBS (but with a DESCRIPT.ION) shares with one that has
// a FILES.BBS.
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
  td.write(at("MSDOS/GAMES/DESCRIPT.ION"), "GONE.ZIP Games of DOS\r\n");
}

// Each directory of the disc that has a list, in the walk's order: its
// listing's name and the areas line after the listing's path, as the
// upper-case tree gives it.  MSDOS/GAMES has a list only to a run that
// reads DESCRIPT.ION, and every other name stays as it is.
struct disc_listing {
  const char* path;
  const char* listing;
  const char* line;
  bool descript_ion_only;
};
const disc_listing disc_listings[] = {
    {"CPM", "CPM", "\t\\CPM\tCPM\tCP/M software\t1\t0", false},
    {"CPM/GAMES", "GAMES~1", "\t\\CPM\\GAMES\tCPM/GAMES\tCPM/GAMES\t2\t2", false},
    {"CPM/UTILS", "UTILS~1", "\t\\CPM\\UTILS\tCPM/UTILS\tUtilities for CP/M\t2\t1", false},
    {"CPM/UTILS/DIRUTL", "DIRUTL", "\t\\CPM\\UTILS\\DIRUTL\tCPM/UTILS/DIRUTL\tCPM/UTILS/DIRUTL\t1\t0", false},
    {"MSDOS/GAMES", "GAMES~2", "\t\\MSDOS\\GAMES\tMSDOS/GAMES\tMSDOS/GAMES\t1\t1", true},
    {"MSDOS/GAMES/ARCADE", "ARCADE", "\t\\MSDOS\\GAMES\\ARCADE\tMSDOS/GAMES/ARCADE\tMSDOS/GAMES/ARCADE\t1\t0", false},
    {"MSDOS/UTILS", "UTILS~2", "\t\\MSDOS\\UTILS\tMSDOS/UTILS\tUtilities for [2J DOS\t1\t0", false},
};

// What each listing holds after its header.
const std::map<std::string, std::string> disc_bodies = {
    {"CPM", "\r\nFOO.ZIP          1234  01-15-93  CP/M top"},  // UTILS is a directory
    {"UTILS~1", "\r\nFOO.ZIP          1234  01-15-93  Middle"
                "\r\nGONE.ZIP            0  OFF-LINE  Not on the disc"},
    {"DIRUTL", "\r\nFOO.ZIP          1234  01-15-93  Deep"},
    {"GAMES~1", "\r\nGONE.ZIP            0  OFF-LINE  Lost"
                "\r\nLOST.ZIP            0  OFF-LINE  Lost too"},
    {"GAMES~2", "\r\nGONE.ZIP            0  OFF-LINE  Games of DOS"},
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

// One disc read from two trees made in opposite orders (one in lower case,
// as a mount may show it) and from its image, each run with and without
// DESCRIPT.ION among the lists: the same listing names and, but for the
// one more listing, the same areas file, in path order.
TEST(areas, one_disc_the_same_names_from_trees_and_image) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_disc(td, "upper", false, false);
  make_disc(td, "lower", true, true);
  author_image(td.at("upper"), td.at("cd.iso"), {});
  std::vector<std::string> upper_walk, lower_walk;
  walk_order(td, "upper", "", &upper_walk);
  walk_order(td, "lower", "", &lower_walk);
  // An image holds its records sorted by name; the trees must not.
  ASSERT_TRUE(upper_walk != lower_walk || !std::is_sorted(upper_walk.begin(), upper_walk.end()))
      << "the trees must be read in another order than the walk's";

  struct {
    const char* name;
    std::string cd;
    bool in_lower;
  } cases[] = {
      {"tree", "upper", false},
      {"tree in lower case, read in another order", "lower", true},
      {"image", "cd.iso", false},
  };
  for (const auto& c : cases) {
    for (bool descript_ion : {false, true}) {
      std::string name = std::string(c.name) + (descript_ion ? ", with DESCRIPT.ION" : "");
      std::string tag = c.cd + (descript_ion ? "-d" : "");
      std::string out = "out-" + tag, areas = "areas-" + tag + ".tsv";
      td.mkdir(out);
      std::vector<std::string> args = {"-r", "-q", "--areas", td.at(areas)};
      if (descript_ion) args.insert(args.end(), {"--lists", "FILES.BBS,DESCRIPT.ION"});
      args.insert(args.end(), {td.at(c.cd), td.at(out) + "/", "17"});
      run_result r = zentraf(args);
      EXPECT_EQ(r.status, 0) << name << ": " << r.out;
      EXPECT_EQ(r.out, "") << name;
      EXPECT_EQ(td.list(out), descript_ion
                                  ? ".zentraf-listings ARCADE CPM DIRUTL GAMES~1 GAMES~2 UTILS~1 UTILS~2"
                                  : ".zentraf-listings ARCADE CPM DIRUTL GAMES~1 UTILS~1 UTILS~2")
          << name;
      std::string want = areas_head;
      for (const disc_listing& l : disc_listings) {
        if (l.descript_ion_only && !descript_ion) continue;
        want += td.at(out) + "/" + l.listing + l.line + "\n";
        // A mount in lower case spells the files, and the paths below the
        // root that stand for a title, as it shows them.
        std::string got = td.read(out + "/" + l.listing), body = listing_head + disc_bodies.at(l.listing);
        EXPECT_EQ(c.in_lower ? upper(got) : got, c.in_lower ? upper(body) : body) << name << " " << l.listing;
      }
      std::string got = td.read(areas);
      EXPECT_EQ(c.in_lower ? upper(got) : got, c.in_lower ? upper(want) : want) << name;
    }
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
  // In the order of the names, not the one the root holds them in.
  EXPECT_EQ(td.read("areas"), areas_head +
                                  td.at("out") + "/Long Name\t\\LONG NAME\tLong Name\tLong Name\t0\t0\n" +
                                  td.at("out") + "/utils\t\\UTILS\tutils\tUtilities\t2\t1\n");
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
              c.replaced ? areas_head + td.at("out/UTILS") + "\t\\UTILS\tUTILS\tUTILS\t1\t1\n"
                         : "old areas")
        << c.name;
    EXPECT_EQ(td.mode("board/areas"), 0640) << c.name;
    EXPECT_EQ(td.list("board"), "areas") << c.name << ": nothing left beside it";
    EXPECT_EQ(td.list("out"), c.replaced ? ".zentraf-listings UTILS" : "") << c.name;
  }
}

}  // namespace
