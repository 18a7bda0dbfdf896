// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: the options, a run with nothing to convert, and the
// recursive walk over nested layouts.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/crafted_image.h"
#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/run_program.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

// Each test builds a scratch tree of directories and lists, runs zentraf on it, and compares the
// exit status and standard output, mostly with the names and contents of the listings left in
// "out" as well. The expected text comes from one source: foo_listing gives a listing as the file
// holds it, and the screen copy is that same text with one more CR LF in front. The description
// passed to foo_listing is what tells one directory's listing from another's, since the rest of
// the text is the same for all.
std::string foo_listing(const std::string& desc) {
  return listing_head + "\r\nFOO.ZIP          1234  01-15-93  " + desc;
}

const std::string help_text =
    "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\n"
    "\n"
    "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\n"
    "\n"
    "Usage: zentraf [options] <cd-root> <listing-prefix> <desc_col>\n"
    "  <desc_col>       the column descriptions start at in a list's lines, from 0,\n"
    "                   or 'auto': each list's layout found from its own lines\n"
    "  -r, --recursive  convert the FILES.BBS of every directory below the root\n"
    "      --rows N     at most N rows per description, 0 for no limit (default 3)\n"
    "      --areas FILE also write FILE: a line per listing, for the board's setup\n"
    "      --lists LIST the list files to look for, comma-separated, the first\n"
    "                   one found is read (default FILES.BBS)\n"
    "      --diz        empty descriptions from the archives' FILE_ID.DIZ or DESC.SDI\n"
    "      --all-files  a directory without a list gets a listing of all its files\n"
    "      --master FILE\n"
    "                   also write FILE: the entries of every area in one file\n"
    "      --replace-other\n"
    "                   replace listings that the record says another disc wrote\n"
    "      --charset SET\n"
    "                   the lists' character set: auto (UTF-8 where a list is,\n"
    "                   else CP437; the default), cp437, utf-8 or latin1\n"
    "      --iso-names  an image file shows its primary ISO 9660 names alone\n"
    "      --board NAME the board the listings are for: pcboard (the default),\n"
    "                   icyboard, synchronet, maximus or enigma\n"
    "      --board-dir DIR\n"
    "                   also write the board's area definitions and import.sh\n"
    "                   into DIR\n"
    "      --dos-drive D:\n"
    "                   with pcboard, the disc's drive on the board, such as G:\n"
    "      --dos-prefix P\n"
    "                   with pcboard, the listings' DOS prefix on the board\n"
    "      --mount DIR  where the board finds the disc (default: the tree's own path)\n"
    "  -q, --quiet      no screen copy of the listings, only the messages\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "\n"
    "Example: zentraf /media/cdrom /var/bbs/files/cd1/ 17\n";

TEST(options, table) {
  test_dir td;
  make_foo_dir(td, "cd/UTILS", "Test archive");
  td.mkdir("out");
  const std::string cd = td.at("cd"), out = td.at("out") + "/";
  const std::string listing = foo_listing("Test archive");
  const std::string rows = "--rows takes a whole number from 0 to 32767";
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;
    bool converted;
  } cases[] = {
      {"help", {"--help"}, 0, help_text, false},
      {"short help, arguments ignored", {"-h", cd, out, "17"}, 0, help_text, false},
      {"version", {"--version"}, 0, "zentraf " ZENTRAF_VERSION "\n", false},
      {"short version", {"-V"}, 0, "zentraf " ZENTRAF_VERSION "\n", false},
      {"unknown option", {"--frobnicate", cd, out, "17"}, 1,
       refusal("unknown option '--frobnicate'"), false},
      {"mistyped option", {"--recursve", cd, out, "17"}, 1, refusal("unknown option '--recursve'"),
       false},
      {"unknown short option", {"-x", cd, out, "17"}, 1, refusal("unknown option '-x'"), false},
      {"unknown short option in a cluster", {"-rx", cd, out, "17"}, 1,
       refusal("unknown option '-x'"), false},
      {"value for an option without one", {"--recursive=yes", cd, out, "17"}, 1,
       refusal("option '--recursive' takes no value"), false},
      {"value for a long option alone", {"--diz=yes", cd, out, "17"}, 1,
       refusal("option '--diz' takes no value"), false},
      {"a long option alone, as a letter", {"-rR", cd, out, "17"}, 1,
       refusal("unknown option '-R'"), false},
      {"rows without a number", {"--rows", "x", cd, out, "17"}, 1, refusal(rows + ", not 'x'"),
       false},
      {"negative rows", {"--rows", "-1", cd, out, "17"}, 1, refusal(rows + ", not '-1'"), false},
      {"rows past 32767", {"--rows=32768", cd, out, "17"}, 1, refusal(rows + ", not '32768'"),
       false},
      {"empty rows", {"--rows=", cd, out, "17"}, 1, refusal(rows + ", not ''"), false},
      {"rows with a sign", {"--rows=+3", cd, out, "17"}, 1, refusal(rows + ", not '+3'"), false},
      {"rows last, without its value", {"--rows"}, 1, refusal(rows + ", and none was given"),
       false},
      {"option after the arguments", {cd, out, "17", "-q"}, 1,
       refusal("option '-q' after the arguments: options stand before them"), false},
      {"areas without its file", {cd, out, "17", "--areas"}, 1,
       refusal("option '--areas' after the arguments: options stand before them"), false},
      {"an option among the arguments", {cd, "-r", out, "17"}, 1,
       refusal("option '-r' after the arguments: options stand before them"), false},
      {"a word after --, too many", {"--", cd, out, "17", "-q"}, 1, usage_text, false},
      {"too many arguments", {cd, out, "17", "x"}, 1, usage_text, false},
      {"areas without its file, before the arguments", {"--areas"}, 1,
       refusal("--areas takes the name of the file to write, and none was given"), false},
      {"master without its file", {"--master"}, 1,
       refusal("--master takes the name of the file to write, and none was given"), false},
      {"quiet", {"-q", cd, out, "17"}, 0, "", true},
      {"rows 32767", {"--rows", "32767", cd, out, "17"}, 0, "\r\n" + listing, true},
      {"options ended by --", {"--", cd, out, "17"}, 0, "\r\n" + listing, true},
  };
  for (const auto& c : cases) {
    unlink(td.at("out/UTILS").c_str());
    run_result r = zentraf(c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(td.exists("out/UTILS"), c.converted) << c.what;
    if (c.converted) {
      EXPECT_EQ(td.read("out/UTILS"), listing) << c.what;
    }
  }
}

// Quiet: no screen copy, and of the messages only those that need a look,
// each a line of its own ended by LF.
TEST(options, quiet_keeps_the_messages) {
  test_dir td;
  make_foo_dir(td, "cd/A", "First");
  td.mkdir("cd/B");
  td.symlink("FILES.BBS", "cd/C/FILES.BBS");
  td.mkdir("out");
  run_result r = zentraf({"-q", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: cannot open input file " + td.at("cd/C/FILES.BBS") +
                       ": Too many levels of symbolic links\nSkipping to next directory.\n");
  EXPECT_EQ(td.read("out/A"), foo_listing("First"));
  EXPECT_EQ(td.list("out"), ".zentraf-listings A");
}

// Beside the roots without directories of the walk's tests.
TEST(options, nothing_to_convert_is_a_failure) {
  const struct {
    const char* what;
    std::vector<std::string> dirs, files;
    // Empty where no skip message is expected: the directory with a backslash is passed over
    // without a word, although it holds a list.
    std::string skipped;  // a directory whose FILES.BBS is missing
  } cases[] = {
      // Its listing's name would hold a path separator for the board.
      {"a directory named with a backslash", {"A\\B"}, {"A\\B/FILES.BBS"}, ""},
      {"directory without a list", {"EMPTY"}, {"EMPTY/FOO.ZIP"}, "EMPTY"},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.mkdir("cd");
    td.mkdir("out");
    for (const auto& d : c.dirs) td.mkdir("cd/" + d);
    for (const auto& f : c.files) td.write("cd/" + f, "FOO.ZIP      x\r\n");
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
    // Built in the order of the output: for EMPTY the two lines of the skip message, then the
    // final error; for the backslash case the final error alone.
    std::string want;
    if (!c.skipped.empty())
      want = "Error: cannot open input file " + td.at("cd/" + c.skipped + "/FILES.BBS") +
             "\r\nSkipping to next directory.\r\n";
    // The message shows the root with a closing slash, though the argument was given without one.
    want += "Error: nothing to convert in " + td.at("cd") + "/\r\n";
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.out, want) << c.what;
    EXPECT_EQ(td.list("out"), "") << c.what;
  }
}

// A nested layout: lists at depths 1 to 3, a parent and its child both
// with one, a level without, a dot directory, a link back up, a name that
// two converted directories share (and one that a directory without a
// list shares, which counts as well), and A_B beside A/B, whose joined
// paths were once alike.
TEST(recursive, nested_tree) {
  test_dir td;
  make_foo_dir(td, "cd/CPM", "Top");
  make_foo_dir(td, "cd/CPM/UTILS", "Middle");
  make_foo_dir(td, "cd/CPM/UTILS/DIRUTL", "Deep");
  td.mkdir("cd/MSDOS/GAMES");  // no list at the first level
  make_foo_dir(td, "cd/MSDOS/GAMES/ARCADE", "Arcade");
  make_foo_dir(td, "cd/MSDOS/UTILS", "Other utils");
  td.mkdir("cd/OS2/ARCADE");  // no list, and still numbered
  make_foo_dir(td, "cd/.hidden/X", "Hidden");
  make_foo_dir(td, "cd/A_B", "Flat");
  make_foo_dir(td, "cd/A/B", "Nested");
  td.symlink("../..", "cd/CPM/UTILS/UP");  // back to the root
  td.write("cd/FILES.BBS", "FOO.ZIP          Root list\r\n");
  td.mkdir("out");

  run_result r = zentraf({"-r", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FILES.BBS"), std::string::npos) << "no message for a level without a list";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.list("out"), ".zentraf-listings ARCADE~1 A_B B CPM DIRUTL UTILS~1 UTILS~2");
  EXPECT_EQ(td.read("out/CPM"), foo_listing("Top"));
  EXPECT_EQ(td.read("out/UTILS~1"), foo_listing("Middle"));
  EXPECT_EQ(td.read("out/DIRUTL"), foo_listing("Deep"));
  EXPECT_EQ(td.read("out/ARCADE~1"), foo_listing("Arcade"));
  EXPECT_EQ(td.read("out/UTILS~2"), foo_listing("Other utils"));
  EXPECT_EQ(td.read("out/A_B"), foo_listing("Flat"));
  EXPECT_EQ(td.read("out/B"), foo_listing("Nested"));
}

// Depth first, each level in the order of its names with upper and lower
// case alike, whatever order its directory holds them in: two images of
// one disc, every directory's records in opposite orders, give one walk.
// A directory's listing comes right before those below it, and "q" before
// "Q-1" before "R", since a path is ordered name by name.  The walk order
// is the areas file's order and the screen's.
TEST(recursive, depth_first_in_name_order) {
  struct dir {
    std::string path;
    uint32_t parent;  // an index into dirs, or -1 for the root
  };
  // In the order the walk must take them; lsn 20 + i, the list at 30 + i.
  const std::vector<dir> dirs = {{"q", ~0u}, {"q/s1", 0}, {"q/S2", 0}, {"Q-1", ~0u}, {"R", ~0u}, {"R/T", 4}};
  const std::vector<std::string> listings = {"Q", "S1", "S2", "Q-1", "R", "T"};
  const std::vector<std::string> dos = {"\\Q", "\\Q\\S1", "\\Q\\S2", "\\Q-1", "\\R", "\\R\\T"};
  test_dir td;
  for (bool reversed : {false, true}) {
    const std::string out = reversed ? "out-reversed" : "out";
    std::string want_areas = "listing\tdirectory\tpath\ttitle\tentries\toffline\n";
    for (size_t i = 0; i < dirs.size(); ++i)
      want_areas += td.at(out) + "/" + listings[i] + "\t" + dos[i] + "\t" + dirs[i].path + "\t" +
                    dirs[i].path + "\t1\t1\n";
    crafted_image img(40);
    auto own = [&](size_t i) { return dirs[i].path.substr(dirs[i].path.rfind('/') + 1); };
    std::vector<record> root;
    // Each directory's records: its list, then its subdirectories in an
    // order that is not the walk's (S2 before s1, R before q).
    std::vector<std::vector<record>> inside(dirs.size());
    for (size_t i : {4, 0, 3, 2, 1, 5}) {
      std::string list = "GONE.ZIP         in " + dirs[i].path + "\r\n";
      img.data(30 + static_cast<uint32_t>(i), list);
      inside[i].insert(inside[i].begin(), {"FILES.BBS;1", 30 + static_cast<uint32_t>(i),
                                           static_cast<uint32_t>(list.size())});
      record self{own(i), 20 + static_cast<uint32_t>(i), block, is_dir};
      (dirs[i].parent == ~0u ? root : inside[dirs[i].parent]).push_back(self);
    }
    if (reversed) {
      std::reverse(root.begin(), root.end());
      for (auto& records : inside) std::reverse(records.begin(), records.end());
    }
    for (size_t i = 0; i < dirs.size(); ++i)
      img.directory(20 + static_cast<uint32_t>(i),
                    dirs[i].parent == ~0u ? crafted_image::root_lsn : 20 + dirs[i].parent, inside[i]);
    img.root(crafted_image::root_lsn, img.directory(crafted_image::root_lsn, crafted_image::root_lsn, root));
    td.write("cd.iso", img.bytes);
    td.mkdir(out);
    run_result r = zentraf({"-r", "--areas", td.at("areas"), td.at("cd.iso"), td.at(out) + "/", "17"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(td.read("areas"), want_areas) << (reversed ? "reversed" : "as made");
    size_t last = 0;
    for (const dir& d : dirs) {
      size_t at = r.out.find("in " + d.path + "\r\n");
      if (at == std::string::npos) at = r.out.find("in " + d.path);
      EXPECT_TRUE(at != std::string::npos && at >= last) << d.path << (reversed ? " reversed" : "");
      last = at;
    }
  }
}

// With -r the whole file name of a listing is a DOS name, the last part
// of the prefix counted; a prefix that leaves no room is refused before
// anything is written.
TEST(recursive, listing_names_count_the_prefix) {
  struct {
    const char* prefix;
    int status;
    const char* listed;
  } cases[] = {
      {"out/", 0, ".zentraf-listings AMETHYST UTILS"},
      {"out/CD1", 0, ".zentraf-listings CD1AME~1 CD1UTILS"},
      {"out/cd1.", 0, ".zentraf-listings cd1.A~1 cd1.U~1"},  // the rest must fit the extension
      {"out/LONGER7", 1, ""},
      {"out/CD 1", 1, ""},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_foo_dir(td, "cd/UTILS", "Utils");
    make_foo_dir(td, "cd/AMETHYST", "Amethyst");
    td.mkdir("out");
    run_result r = zentraf({"-r", "-q", td.at("cd"), td.at(c.prefix), "17"});
    EXPECT_EQ(r.status, c.status) << c.prefix << ": " << r.out;
    EXPECT_EQ(td.list("out"), c.listed) << c.prefix;
    if (c.status == 1) {
      std::string lead = std::string(c.prefix).substr(4);
      EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
                "zentraf: with -r a listing's whole file name is a DOS name, and '" + lead +
                    "' at the end of the listing prefix leaves no room\n")
          << c.prefix;
    }
  }
}

// A tree 4,000 levels deep, made and removed level by level, since its
// paths are longer than the system takes whole.
class deep_tree {
 public:
  deep_tree(const test_dir& td, const std::string& top, int levels, const std::vector<int>& lists)
      : top_(td.at(top)), levels_(levels) {
    td.mkdir(top);
    int fd = open(top_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= levels && fd >= 0; ++level) {
      mkdirat(fd, "d", 0755);
      int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
      if (std::find(lists.begin(), lists.end(), level) != lists.end()) {
        int list = openat(fd, "FILES.BBS", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string line = "GONE.ZIP         Level " + std::to_string(level) + "\r\n";
        EXPECT_EQ(write(list, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        close(list);
      }
    }
    EXPECT_GE(fd, 0) << "cannot make the tree";
    if (fd >= 0) close(fd);
  }

  // From the bottom up, each level through its parent's "..".
  ~deep_tree() {
    int fd = open(top_.c_str(), O_RDONLY | O_DIRECTORY);
    int depth = 0;
    for (int next; depth < levels_ && (next = openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0; ++depth) {
      close(fd);
      fd = next;
    }
    for (; depth > 0; --depth) {
      unlinkat(fd, "FILES.BBS", 0);
      int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = parent;
      unlinkat(fd, "d", AT_REMOVEDIR);
    }
    close(fd);
  }

 private:
  std::string top_;
  int levels_;
};

// Depth costs the walk memory, not stack: a tree of 4,000 levels under a
// stack of 512 KiB is walked as far as its paths can be opened, the lists
// above that converted and the directory too deep reported once.
TEST(recursive, four_thousand_levels_deep) {
  test_dir td;
  deep_tree tree(td, "cd", 4000, {1, 1500, 3000});
  td.mkdir("out");
  run_options opt;
  opt.stack_limit = 512 << 10;
  run_result r = zentraf({"-r", "-q", td.at("cd"), td.at("out") + "/", "17"}, opt);
  std::string deepest = td.at("cd") + "/";
  while (deepest.size() <= 4096) deepest += "d/";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: cannot read directory " + deepest + ": File name too long\n");
  EXPECT_EQ(td.list("out"), ".zentraf-listings D~1 D~1500");
  EXPECT_EQ(td.read("out/D~1500"), listing_head + "\r\nGONE.ZIP            0  OFF-LINE  Level 1500");
}

}  // namespace

namespace {

// A directory with nothing below it may be read only in its turn, not by
// the survey; one too deep to read is then still reported in its turn,
// after the listings before it and before those after it, and once.
TEST(recursive, leaf_too_deep_is_reported_in_its_turn) {
  test_dir td;
  td.write("cd/A/FILES.BBS", "A.ZIP            Alpha list\r\n");
  td.write("cd/C/FILES.BBS", "C.ZIP            Charlie list\r\n");
  td.mkdir("out");
  // Just deep enough that the lowest directory, and it alone, is too deep.
  std::string deepest = td.at("cd/B") + "/";
  int levels = 0;
  for (; deepest.size() <= 4096; ++levels) deepest += "d/";
  deep_tree tree(td, "cd/B", levels, {});
  run_result r = zentraf({"-r", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  // Shown among the listings, the message's line ends as theirs do.
  const std::string error = "Error: cannot read directory " + deepest + ": File name too long\r\n";
  size_t alpha = r.out.find("Alpha list"), said = r.out.find(error), charlie = r.out.find("Charlie list");
  ASSERT_NE(said, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(error, said + 1), std::string::npos) << r.out;
  EXPECT_LT(alpha, said) << r.out;
  EXPECT_LT(said, charlie) << r.out;
  EXPECT_NE(charlie, std::string::npos) << r.out;
  EXPECT_EQ(td.list("out"), ".zentraf-listings A C");
}

}  // namespace
