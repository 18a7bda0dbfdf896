// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: runs again and again into one listing directory.  The
// record there says which disc wrote each listing: a rerun removes the
// listings of directories gone from the disc and nothing else, leaves
// unchanged files as they were, and never replaces another disc's listing
// without --replace-other.  And the master list of --master.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

const std::string record_head = "listing\tkind\tsource\tsize\tdevice\tinode\n";

// What a rewrite of a file changes: its inode (a new file is renamed in)
// and its time, to the nanosecond.
struct file_state {
  ino_t ino;
  long long sec, nsec;
  bool operator==(const file_state&) const = default;
};
std::ostream& operator<<(std::ostream& os, const file_state& s) {
  return os << "inode " << s.ino << ", time " << s.sec << "." << s.nsec;
}

file_state state_of(const test_dir& td, const std::string& rel) {
  struct stat st = {};
  EXPECT_EQ(stat(td.at(rel).c_str(), &st), 0) << rel;
  return {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The record's line for the listing `name` written from the tree `root`.
std::string tree_line(const std::string& name, const test_dir& td, const std::string& root) {
  struct stat st = {};
  EXPECT_EQ(stat(td.at(root).c_str(), &st), 0) << root;
  char* real = realpath(td.at(root).c_str(), nullptr);
  std::string path = real ? real : "";
  free(real);
  return name + "\ttree\t" + path + "\t-\t" + std::to_string(st.st_dev) + "\t" +
         std::to_string(st.st_ino) + "\n";
}

std::string real_path(const test_dir& td, const std::string& rel) {
  char* real = realpath(td.at(rel).c_str(), nullptr);
  std::string path = real ? real : "";
  free(real);
  return path;
}

run_result run_on(const test_dir& td, const std::string& root, std::vector<std::string> options = {"-q"}) {
  options.insert(options.end(), {td.at(root), td.at("out") + "/", "17"});
  return zentraf(options);
}

TEST(rerun, a_renamed_directory_loses_its_old_listing_alone) {
  test_dir td;
  make_foo_dir(td, "cd/UTILS", "Utilities");
  make_foo_dir(td, "cd/GAMES", "Games");
  td.mkdir("out");
  ASSERT_EQ(run_on(td, "cd").status, 0);
  EXPECT_EQ(td.read("out/.zentraf-listings"),
            record_head + tree_line("GAMES", td, "cd") + tree_line("UTILS", td, "cd"));
  td.write("out/NOTES.TXT", "the sysop's own");
  td.write("out/OLDLIST", listing_head);  // as a run before the record left it
  file_state utils = state_of(td, "out/UTILS");
  std::filesystem::rename(td.at("cd/GAMES"), td.at("cd/ARCADE"));

  run_result r = run_on(td, "cd", {});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.ends_with("Removed " + td.at("out/GAMES") +
                              ": the disc no longer gives this listing\r\n"))
      << r.out;
  EXPECT_EQ(td.list("out"), ".zentraf-listings ARCADE NOTES.TXT OLDLIST UTILS");
  EXPECT_EQ(td.read("out/NOTES.TXT"), "the sysop's own");
  EXPECT_EQ(td.read("out/OLDLIST"), listing_head);
  EXPECT_EQ(td.read("out/ARCADE"), listing_head + foo_entry + "Games");
  EXPECT_EQ(state_of(td, "out/UTILS"), utils);
  EXPECT_EQ(td.read("out/.zentraf-listings"),
            record_head + tree_line("ARCADE", td, "cd") + tree_line("UTILS", td, "cd"));
}

// A listing the sysop has since made a link or a directory of is theirs:
// it stays, with what it leads to, and the record lets go of it.
TEST(rerun, what_took_a_listings_name_stays) {
  for (const char* kind : {"link", "directory"}) {
    test_dir td;
    make_foo_dir(td, "cd/UTILS", "Utilities");
    make_foo_dir(td, "cd/GAMES", "Games");
    td.mkdir("out");
    ASSERT_EQ(run_on(td, "cd").status, 0) << kind;
    std::filesystem::remove(td.at("out/GAMES"));
    td.write("mine/GAMES.TXT", "the sysop's own");
    if (std::string(kind) == "link")
      td.symlink("../mine/GAMES.TXT", "out/GAMES");
    else
      td.mkdir("out/GAMES");
    std::filesystem::remove_all(td.at("cd/GAMES"));
    EXPECT_EQ(run_on(td, "cd").status, 0) << kind;
    EXPECT_EQ(td.list("out"), ".zentraf-listings GAMES UTILS") << kind;
    EXPECT_EQ(td.read("mine/GAMES.TXT"), "the sysop's own") << kind;
    EXPECT_EQ(td.read("out/.zentraf-listings"), record_head + tree_line("UTILS", td, "cd")) << kind;
  }
}

// Nothing changed on the disc: no file of the run is written again, the
// listings, the record, the areas file and the master list keep their
// inodes and times, and the screen still shows every listing.  Then one
// list changes, and only its listing and the master list are replaced.
TEST(rerun, an_unchanged_disc_changes_no_file) {
  test_dir td;
  make_foo_dir(td, "cd/UTILS", "Utilities");
  make_foo_dir(td, "cd/GAMES", "Games");
  td.mkdir("out");
  const std::vector<std::string> options = {"--areas", td.at("areas.txt"), "--master", td.at("all.txt")};
  std::vector<std::string> quiet = options;
  quiet.insert(quiet.begin(), "-q");
  ASSERT_EQ(run_on(td, "cd", quiet).status, 0);
  const std::vector<std::string> files = {"out/UTILS", "out/GAMES", "out/.zentraf-listings",
                                          "areas.txt", "all.txt"};
  std::map<std::string, file_state> before;
  for (const std::string& f : files) before[f] = state_of(td, f);

  run_result r = run_on(td, "cd", options);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(screen_head + foo_entry + "Utilities"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(screen_head + foo_entry + "Games"), std::string::npos) << r.out;
  for (const std::string& f : files) EXPECT_EQ(state_of(td, f), before[f]) << f;
  EXPECT_EQ(td.list("out"), ".zentraf-listings GAMES UTILS");
  EXPECT_EQ(td.list(), "all.txt areas.txt cd out");

  td.write("cd/GAMES/FILES.BBS", "FOO.ZIP          Arcade games\r\n");
  EXPECT_EQ(run_on(td, "cd", quiet).status, 0);
  EXPECT_EQ(td.read("out/GAMES"), listing_head + foo_entry + "Arcade games");
  EXPECT_NE(state_of(td, "out/GAMES").ino, before["out/GAMES"].ino);
  EXPECT_NE(state_of(td, "all.txt").ino, before["all.txt"].ino);
  for (const std::string f : {"out/UTILS", "out/.zentraf-listings", "areas.txt"})
    EXPECT_EQ(state_of(td, f), before[f]) << f;
}

TEST(rerun, a_second_disc_leaves_the_first_discs_listing) {
  test_dir td;
  make_foo_dir(td, "cd1/KAYPRO", "First disc");
  make_foo_dir(td, "cd2/KAYPRO", "Second disc");
  make_foo_dir(td, "cd2/ZEN", "Zen");
  td.mkdir("out");
  const std::string first = listing_head + foo_entry + "First disc";
  const std::string second = listing_head + foo_entry + "Second disc";
  ASSERT_EQ(run_on(td, "cd1").status, 0);
  struct stat cd1 = {};
  ASSERT_EQ(stat(td.at("cd1").c_str(), &cd1), 0);

  run_result r = run_on(td, "cd2");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: " + td.at("out/KAYPRO") + " is the listing of another disc, the tree " +
                       real_path(td, "cd1") + " (device " + std::to_string(cd1.st_dev) + ", inode " +
                       std::to_string(cd1.st_ino) +
                       "); left as it is (--replace-other replaces it)\n");
  EXPECT_EQ(td.read("out/KAYPRO"), first);
  EXPECT_EQ(td.read("out/ZEN"), listing_head + foo_entry + "Zen");  // the run went on
  EXPECT_EQ(td.read("out/.zentraf-listings"),
            record_head + tree_line("KAYPRO", td, "cd1") + tree_line("ZEN", td, "cd2"));

  // The first disc again: the second's listing is not its own to remove.
  EXPECT_EQ(run_on(td, "cd1").status, 0);
  EXPECT_EQ(td.list("out"), ".zentraf-listings KAYPRO ZEN");

  r = run_on(td, "cd2", {"-q", "--replace-other"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(td.read("out/KAYPRO"), second);
  EXPECT_EQ(td.read("out/.zentraf-listings"),
            record_head + tree_line("KAYPRO", td, "cd2") + tree_line("ZEN", td, "cd2"));
  EXPECT_EQ(run_on(td, "cd1").status, 2);  // now the second disc's
  EXPECT_EQ(td.read("out/KAYPRO"), second);
}

// A disc run into its listing directory under a prefix that meets
// another disc's listing removes none of its own under the prefix it had:
// the prefix is most likely the mistake.
TEST(rerun, a_run_that_meets_another_disc_removes_nothing) {
  test_dir td;
  make_foo_dir(td, "cd1/KAYPRO", "First disc");
  make_foo_dir(td, "cd2/KAYPRO", "Second disc");
  make_foo_dir(td, "cd2/ZEN", "Zen");
  td.mkdir("out");
  ASSERT_EQ(zentraf({"-q", td.at("cd1"), td.at("out") + "/", "17"}).status, 0);
  ASSERT_EQ(zentraf({"-q", td.at("cd2"), td.at("out") + "/CD2", "17"}).status, 0);
  EXPECT_EQ(td.list("out"), ".zentraf-listings CD2KAYPRO CD2ZEN KAYPRO");

  run_result r = zentraf({"-q", td.at("cd2"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.starts_with("Error: " + td.at("out/KAYPRO") + " is the listing of another disc")) << r.out;
  EXPECT_EQ(td.list("out"), ".zentraf-listings CD2KAYPRO CD2ZEN KAYPRO ZEN");
  EXPECT_EQ(td.read("out/KAYPRO"), listing_head + foo_entry + "First disc");
  EXPECT_EQ(td.read("out/CD2KAYPRO"), listing_head + foo_entry + "Second disc");
}

// A board whose listings are lists in directories of their own: the
// record names the directories, a renamed one's list goes with its
// directory, and another disc's list is left alone.
TEST(rerun, listings_in_directories_of_their_own) {
  test_dir td;
  make_foo_dir(td, "cd1/UTILS", "Utilities");
  make_foo_dir(td, "cd1/GAMES", "Games");
  make_foo_dir(td, "cd2/UTILS", "Others");
  td.mkdir("out");
  const std::vector<std::string> enigma = {"-q", "--board", "enigma"};
  ASSERT_EQ(run_on(td, "cd1", enigma).status, 0);
  EXPECT_EQ(td.read("out/.zentraf-listings"),
            record_head + tree_line("GAMES", td, "cd1") + tree_line("UTILS", td, "cd1"));
  const std::string utils = td.read("out/UTILS/DESCRIPT.ION");
  std::filesystem::rename(td.at("cd1/GAMES"), td.at("cd1/ARCADE"));
  EXPECT_EQ(run_on(td, "cd1", enigma).status, 0);
  EXPECT_EQ(td.list("out"), ".zentraf-listings ARCADE UTILS");

  run_result r = run_on(td, "cd2", enigma);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.starts_with("Error: " + td.at("out/UTILS/DESCRIPT.ION") + " is the listing of another disc"))
      << r.out;
  EXPECT_EQ(td.read("out/UTILS/DESCRIPT.ION"), utils);
}

// An image is one disc wherever its file lies; another volume is another
// disc, named by its volume id and size.
TEST(rerun, images_are_known_by_their_volume) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_foo_dir(td, "tree1/KAYPRO", "First disc");
  make_foo_dir(td, "tree2/KAYPRO", "Second disc");
  author_image(td.at("tree1"), td.at("cd1.iso"), {"-V", "DISC_ONE"});
  author_image(td.at("tree2"), td.at("cd2.iso"), {"-V", "DISC_TWO"});
  td.mkdir("out");
  ASSERT_EQ(run_on(td, "cd1.iso").status, 0);
  file_state kaypro = state_of(td, "out/KAYPRO");
  std::filesystem::rename(td.at("cd1.iso"), td.at("moved.iso"));
  EXPECT_EQ(run_on(td, "moved.iso").status, 0);
  EXPECT_EQ(state_of(td, "out/KAYPRO"), kaypro);
  const auto size = std::to_string(std::filesystem::file_size(td.at("moved.iso")));
  EXPECT_EQ(td.read("out/.zentraf-listings"), record_head + "KAYPRO\timage\tDISC_ONE\t" + size + "\t-\t-\n");

  run_result r = run_on(td, "cd2.iso");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: " + td.at("out/KAYPRO") +
                       " is the listing of another disc, the image of volume DISC_ONE (" + size +
                       " bytes); left as it is (--replace-other replaces it)\n");
  EXPECT_EQ(td.read("out/KAYPRO"), listing_head + "\r\nFOO.ZIP          1234  01-15-93  First disc");
}

// A run that has not seen the whole disc cannot tell a directory gone
// from one it missed: it removes nothing.  A directory still there whose
// list cannot be read keeps its listing, and the run still removes the
// listing of a directory that is gone.
TEST(rerun, only_a_run_that_saw_the_whole_disc_removes) {
  struct {
    const char* name;
    void (*spoil)(const test_dir&);
    int status;
    const char* left;  // the listing directory afterwards
  } cases[] = {
      {"the whole disc", [](const test_dir&) {}, 0, ".zentraf-listings ARCADE UTILS"},
      {"a list that cannot be opened",
       [](const test_dir& td) {
         std::filesystem::remove(td.at("cd/UTILS/FILES.BBS"));
         td.mkdir("cd/UTILS/FILES.BBS");
       },
       2, ".zentraf-listings ARCADE UTILS"},
      {"a run that stops at a listing it cannot write",
       [](const test_dir& td) {
         td.write("out/ARCADE", "read-only");
         td.chmod("out/ARCADE", 0444);
       },
       2, ".zentraf-listings ARCADE GAMES UTILS"},
      {"nothing to convert",
       [](const test_dir& td) {
         std::filesystem::remove(td.at("cd/UTILS/FILES.BBS"));
         std::filesystem::remove(td.at("cd/ARCADE/FILES.BBS"));
       },
       2, ".zentraf-listings GAMES UTILS"},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_foo_dir(td, "cd/UTILS", "Utilities");
    make_foo_dir(td, "cd/GAMES", "Games");
    td.mkdir("out");
    ASSERT_EQ(run_on(td, "cd").status, 0) << c.name;
    std::filesystem::rename(td.at("cd/GAMES"), td.at("cd/ARCADE"));
    c.spoil(td);
    EXPECT_EQ(run_on(td, "cd").status, c.status) << c.name;
    EXPECT_EQ(td.list("out"), c.left) << c.name;
    EXPECT_EQ(td.read("out/UTILS"), listing_head + foo_entry + "Utilities") << c.name;
  }
}

// A record that is not what a run writes is not guessed at: the run
// stops before it converts anything, and nothing outside the listing
// directory is touched, whatever names the record holds.
TEST(rerun, a_record_not_of_ours_stops_the_run) {
  struct {
    const char* name;
    void (*make)(const test_dir&);
    const char* why;
  } cases[] = {
      {"no record", [](const test_dir& td) { td.write("out/.zentraf-listings", "hello\n"); },
       "line 1: not the record's header"},
      {"a name outside the directory",
       [](const test_dir& td) {
         td.write("out/.zentraf-listings", record_head + "../secret\ttree\t/cd\t-\t1\t2\n");
       },
       "line 2: no listing name of this directory"},
      {"a link", [](const test_dir& td) { td.symlink("../secret", "out/.zentraf-listings"); },
       "not an ordinary file"},
      {"too large",
       [](const test_dir& td) { td.write("out/.zentraf-listings", std::string((32 << 20) + 1, '\n')); },
       "larger than 33554432 bytes"},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_foo_dir(td, "cd/UTILS");
    td.write("secret", "keep");
    td.mkdir("out");
    c.make(td);
    run_result r = run_on(td, "cd");
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "Error: cannot read input file " + td.at("out/.zentraf-listings") + ": " + c.why + "\n")
        << c.name;
    EXPECT_EQ(td.list("out"), ".zentraf-listings") << c.name;
    EXPECT_EQ(td.read("secret"), "keep") << c.name;
  }
}

// The master list of a small disc: the header once, then each area in
// walk order under its heading, its entries as its listing has them, and
// every line ended.  The boards whose listings are entry lines give the
// same master list, with the header or without it in their listings, and
// their last line ended or not.
TEST(rerun, master_list_of_a_small_disc) {
  test_dir td;
  make_foo_dir(td, "cd/CPM", "CP/M programs for the Kaypro and the Osborne, with their sources");
  make_foo_dir(td, "cd/CPM/UTILS", "Utilities");
  td.mkdir("cd/EMPTY");
  td.write("cd/EMPTY/FILES.BBS", "");
  td.write("cd/DIRS.TXT", "CPM   <DIR>   CP/M\tsoftware\r\n");
  const std::string want =
      "Filename       Size      Date    Description of File Contents\r\n"
      "============ ========  ========  ============================================\r\n"
      "\r\n\\CPM  CP/M software\r\n"
      "FOO.ZIP          1234  01-15-93  CP/M programs for the Kaypro and the Osborne,\r\n"
      "                               | with their sources\r\n"
      "\r\n\\CPM\\UTILS\r\n"
      "FOO.ZIP          1234  01-15-93  Utilities\r\n"
      "\r\n\\EMPTY\r\n";
  for (const char* board : {"pcboard", "icyboard", "synchronet", "maximus"}) {
    std::filesystem::remove_all(td.at("out"));
    td.mkdir("out");
    run_result r = run_on(td, "cd", {"-q", "-r", "--board", board, "--master", td.at("ALLFILES.TXT")});
    ASSERT_EQ(r.status, 0) << board << ": " << r.out;
    EXPECT_EQ(td.read("ALLFILES.TXT"), want) << board;
    EXPECT_EQ(td.list(), "ALLFILES.TXT cd out") << board;
  }
  run_result r = run_on(td, "cd", {"-q", "--board", "enigma", "--master", td.at("ALLFILES.TXT")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("zentraf: --master is not for --board enigma, whose listings are "
                                "DESCRIPT.ION files\n"))
      << r.out;
}

}  // namespace
