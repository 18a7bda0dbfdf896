// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: the command line, the walk over the CD-ROM root and the
// listing files it leaves, byte for byte.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

// What the listing of a directory make_foo_dir made holds after the header.
const std::string foo_listing = foo_entry + "Test archive";

TEST(walk, usage_for_wrong_arguments) {
  test_dir td;
  make_foo_dir(td, "cd/UTILS");
  td.mkdir("out");
  std::string cd = td.at("cd"), out = td.at("out") + "/";
  const std::string column =
      "the description column must be a whole number from 0 to 32767 or 'auto', not ";
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"no arguments", {}, usage_text},
      {"one argument", {cd}, usage_text},
      {"two arguments", {cd, out}, usage_text},
      {"four arguments", {cd, out, "17", "17"}, usage_text},
      {"negative column", {cd, out, "-1"}, refusal(column + "'-1'")},
      {"most negative 16-bit column", {cd, out, "-32768"}, refusal(column + "'-32768'")},
      {"negative after white space", {cd, out, " -17"}, refusal(column + "' -17'")},
      {"one past 16 bits", {cd, out, "32768"}, refusal(column + "'32768'")},
      {"past 64 bits", {cd, out, "99999999999999999999999"},
       refusal(column + "'99999999999999999999999'")},
      {"empty column", {cd, out, ""}, refusal(column + "''")},
      {"no digits", {cd, out, "abc"}, refusal(column + "'abc'")},
      {"letters after the digits", {cd, out, "17abc"}, refusal(column + "'17abc'")},
      {"a sign without digits", {cd, out, "+ 17"}, refusal(column + "'+ 17'")},
  };
  for (const auto& c : cases) {
    run_result r = zentraf(c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), "") << c.name;
  }
}

// The third argument read as a decimal number: leading white space, one
// sign, then digits to its end.
TEST(walk, description_column_argument) {
  test_dir td;
  make_foo_dir(td, "cd/UTILS");
  td.mkdir("out");
  const std::string line = "FOO.ZIP          Test archive";
  const std::string cut = "zentraf: column 32767 cuts into the descriptions of " +
                          td.at("cd/UTILS/FILES.BBS") + " (1 of 1 lines); 'auto' reads them from 17\r\n";
  struct {
    const char* arg;
    std::string desc;
    std::string warning = "";
  } cases[] = {
      {"17", "Test archive"},
      {" \t\n\v\f\r17", "Test archive"},
      {"+17", "Test archive"},
      {"0017", "Test archive"},
      {"12", "     Test archive"},
      {"0", line},
      {"-0", line},
      {"32767", "", cut},
  };
  for (const auto& c : cases) {
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", c.arg});
    std::string want = foo_entry + c.desc;
    EXPECT_EQ(r.status, 0) << "'" << c.arg << "'";
    EXPECT_EQ(r.out, screen_head + want + c.warning) << "'" << c.arg << "'";
    EXPECT_EQ(td.read("out/UTILS"), listing_head + want) << "'" << c.arg << "'";
  }
}

// Roots with nothing to convert: one message, no listing, status 2.
TEST(walk, roots_without_directories) {
  struct {
    const char* name;
    void (*make)(const test_dir&);
  } cases[] = {
      {"empty root", [](const test_dir& td) { td.mkdir("cd"); }},
      {"only files and entries that are no directories",
       [](const test_dir& td) {
         td.write("cd/README.TXT", "read me\r\n");
         td.write("cd/FILES.BBS", "FOO.ZIP          Test\r\n");
         td.symlink("README.TXT", "cd/LINK.TXT");
         td.symlink("nowhere", "cd/BROKEN");
         if (mkfifo(td.at("cd/PIPE").c_str(), 0644) != 0)
           throw std::runtime_error("mkfifo");
       }},
      {"a hidden directory", [](const test_dir& td) { make_foo_dir(td, "cd/.HIDDEN"); }},
  };
  for (const auto& c : cases) {
    test_dir td;
    c.make(td);
    td.mkdir("out");
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
    // An empty mount point must not pass for a converted disc.
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "Error: nothing to convert in " + td.at("cd") + "/\r\n") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), "") << c.name;
  }
}

// Every directory of the root converted once, in the order the root
// reports them: plain ones, one with a lower-case files.bbs, a symbolic
// link to a directory elsewhere on the disc; files and dot directories in
// between are passed over.  A root of one directory has it as its last entry.
TEST(walk, each_directory_once_in_directory_order) {
  struct {
    const char* name;
    std::vector<std::string> dirs;
    bool extras;
  } cases[] = {
      {"a single directory", {"UTILS"}, false},
      {"directories among other entries",
       {"UTILS", "GAMES", "DOCS", "LINKED", "A1", "A2", "A3"}, true},
  };
  for (const auto& c : cases) {
    test_dir td;
    for (const auto& d : c.dirs) {
      if (d == "LINKED") {
        make_foo_dir(td, "cd/.store/real");
        td.symlink(td.at("cd/.store/real"), "cd/LINKED");
      } else {
        make_foo_dir(td, "cd/" + d, "Test archive", d == "DOCS" ? "files.bbs" : "FILES.BBS");
      }
    }
    if (c.extras) {
      td.write("cd/README.TXT", "read me\r\n");
      make_foo_dir(td, "cd/.hidden");
      td.write("cd/ZZZ.TXT", "last?\r\n");
    }
    td.mkdir("out");
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});

    std::string want_out, want_list = c.dirs.empty() ? "" : ".zentraf-listings";
    for (const auto& name : td.readdir_order("cd")) {
      bool is_dir = std::find(c.dirs.begin(), c.dirs.end(), name) != c.dirs.end();
      if (is_dir) want_out += screen_head + foo_listing;
    }
    std::vector<std::string> sorted = c.dirs;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& d : sorted) want_list += (want_list.empty() ? "" : " ") + d;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, want_out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), want_list) << c.name;
    for (const auto& d : c.dirs)
      EXPECT_EQ(td.read("out/" + d), listing_head + foo_listing) << c.name << " " << d;
  }
}

// Two directories, one of them without a readable FILES.BBS, tried in both
// positions of the walk (the test picks which one gets the FILES.BBS after
// reading the order).  When the faulty one comes second, the message
// continues the last screen line of the listing before it.
TEST(walk, directory_without_files_bbs_is_skipped) {
  // A list that is there but cannot be read is a failure; a missing one
  // is not.
  struct {
    const char* name;
    int faulty;  // position in the walk of the directory that cannot be read
    bool bbs_is_dir;
    int status;
    const char* reason;
  } cases[] = {
      {"missing FILES.BBS first", 0, false, 0, ""},
      {"missing FILES.BBS after a listing", 1, false, 0, ""},
      {"FILES.BBS that is a directory", 1, true, 2, "not an ordinary file"},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.mkdir("cd/A");
    td.mkdir("cd/B");
    td.mkdir("out");
    std::vector<std::string> order = td.readdir_order("cd");
    ASSERT_EQ(order.size(), 2u);
    const std::string& bad = order[c.faulty];
    const std::string& good = order[1 - c.faulty];
    make_foo_dir(td, "cd/" + good);
    if (c.bbs_is_dir) td.mkdir("cd/" + bad + "/FILES.BBS");

    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
    std::string skipped = skip_message(td.at("cd/" + bad), c.reason);
    std::string converted = screen_head + foo_listing;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.faulty == 0 ? skipped + converted : converted + skipped) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), ".zentraf-listings " + good) << c.name;
  }
}

// The listing path is the prefix and the directory name run together,
// whatever their length.
TEST(walk, listing_path_is_prefix_and_name) {
  const std::string long1(150, 'p'), long2(150, 'q');
  struct {
    const char* name;
    std::string cd;
    std::string prefix;
    std::string listing;
  } cases[] = {
      {"prefix with a trailing separator", "cd", "out/", "out/UTILS"},
      {"prefix without a separator", "cd", "out/cd1", "out/cd1UTILS"},
      {"long paths", "cd/" + long1 + "/" + long2, "out/" + long1 + "/" + long2 + "/",
       "out/" + long1 + "/" + long2 + "/UTILS"},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_foo_dir(td, c.cd + "/UTILS");
    td.mkdir(std::filesystem::path(c.listing).parent_path().string());
    run_result r = zentraf({td.at(c.cd), td.at(c.prefix), "17"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, screen_head + foo_listing) << c.name;
    EXPECT_EQ(td.read(c.listing), listing_head + foo_listing) << c.name;
  }
}

// A listing that exists is replaced whole, keeps its permission bits, and
// no scratch file is left beside it.
TEST(walk, existing_listing_replaced) {
  for (int mode : {0600, 0640, 0666, 0604}) {
    test_dir td;
    make_foo_dir(td, "cd/UTILS");
    td.write("out/UTILS", std::string(5000, 'o'));  // longer than the new one
    td.chmod("out/UTILS", mode);
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << std::oct << mode;
    EXPECT_EQ(td.read("out/UTILS"), listing_head + foo_listing) << std::oct << mode;
    EXPECT_EQ(td.mode("out/UTILS"), mode) << std::oct << mode;
    EXPECT_EQ(td.list("out"), ".zentraf-listings UTILS") << std::oct << mode;
  }
}

// A FILES.BBS without a single entry still gets its listing: the header
// alone, on the screen and in the file.
TEST(walk, header_alone_without_entries) {
  struct {
    const char* name;
    const char* files_bbs;
  } cases[] = {
      {"empty FILES.BBS", ""},
      {"only a Ctrl-Z", "\x1a"},
      {"only empty lines", "\r\n\r\n"},
  };
  test_dir td;
  td.mkdir("out");
  for (const auto& c : cases) {
    td.write("cd/EMPTY/FILES.BBS", c.files_bbs);
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, screen_head) << c.name;
    EXPECT_EQ(td.read("out/EMPTY"), listing_head) << c.name;
  }
}

// A FILES.BBS that cannot be read to its end (here one of 65 MiB, which
// is read up to 64 MiB, as a disc claiming gigabytes would be) must not
// pass for a whole list: the old listing stays, the next directory is
// still converted, and the run reports the failure.
TEST(walk, unreadable_files_bbs_keeps_the_old_listing) {
  test_dir td;
  td.write("cd/BAD/FILES.BBS", "");
  ASSERT_EQ(truncate(td.at("cd/BAD/FILES.BBS").c_str(), 65 << 20), 0);  // sparse: NUL lines
  make_foo_dir(td, "cd/GOOD");
  td.write("out/BAD", "old listing");
  run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
  const std::string bad_out =
      screen_head + "Error: cannot read input file " + td.at("cd") +
      "/BAD/FILES.BBS: File too large\r\n";
  std::string want_out;
  for (const auto& name : td.readdir_order("cd"))
    want_out += name == "BAD" ? bad_out : screen_head + foo_listing;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, want_out);
  EXPECT_EQ(td.read("out/BAD"), "old listing");
  EXPECT_EQ(td.read("out/GOOD"), listing_head + foo_listing);
  EXPECT_EQ(td.list("out"), ".zentraf-listings BAD GOOD");
}

// The sample tree that `make demo` converts, with its dates fixed.
TEST(walk, sample_tree) {
  test_dir td;
  std::filesystem::copy(ZENTRAF_EXAMPLES, td.at("cd"),
                        std::filesystem::copy_options::recursive);
  for (const auto& e : std::filesystem::recursive_directory_iterator(td.at("cd")))
    if (e.is_regular_file())
      td.touch(e.path().string().substr(td.path().size() + 1), 1996, 5, 17);
  td.mkdir("out");
  const std::map<std::string, std::string> listings = {
      {"UTILS",
       "\r\nDISKMAP.TXT       261  05-17-96  Map of the clusters in use on a floppy"
       "\r\nHEXVIEW.TXT       270  05-17-96  Hex and text viewer for files of any size," +
           cont + "with search by byte string or by text and a" + cont + "split screen" +
           "\r\nSORTLN.TXT        217  05-17-96  Sorts the lines of a text file"},
      {"GAMES",
       "\r\nMAZE.TXT          196  05-17-96  Text-mode maze generator and solver"
       "\r\nSTARS.TXT         118  05-17-96  Star-field screen saver"
       "\r\nTETRA.ZIP           0  OFF-LINE  Falling-blocks puzzle (missing from this" +
           cont + "disc)"},
      {"DOCS",
       "\r\nfaq.txt           177  05-17-96  Questions asked about the file areas"
       "\r\nrules.txt         131  05-17-96  Rules for uploads and downloads"},
  };
  run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
  std::string want_out;
  for (const auto& name : td.readdir_order("cd")) want_out += screen_head + listings.at(name);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, want_out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.list("out"), ".zentraf-listings DOCS GAMES UTILS");
  for (const auto& [name, body] : listings)
    EXPECT_EQ(td.read("out/" + name), listing_head + body) << name;
}

}  // namespace
