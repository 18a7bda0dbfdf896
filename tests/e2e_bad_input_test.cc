// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: hostile or broken input.  Every case ends with a listing, the
// documented message or the documented exit status, within a bounded time:
// never a crash, a hang or a read outside a buffer (the sanitizer build
// runs these too).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/privilege.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

// Generous enough for the largest case under the sanitizers; a program
// that hangs is killed and the case fails.
run_result run_bounded(const std::vector<std::string>& args, run_options opt = {}) {
  opt.timeout_ms = 120000;
  return zentraf(args, opt);
}

// The entry line of a name that is not looked up or not found.
std::string offline(const std::string& name) {
  std::string field = name;
  field.resize(std::max<size_t>(field.size(), 12), ' ');
  return "\r\n" + field + "        0  OFF-LINE  ";
}

// A FILES.BBS line: the name field, the description from column 17.
std::string bbs(const std::string& name, const std::string& desc) {
  std::string line = name;
  line.resize(std::max<size_t>(line.size(), 17), ' ');
  return line + desc + "\r\n";
}

std::string repeat(const std::string& s, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += s;
  return out;
}

// Holds a descriptor for the length of a case: the writer of a pipe.
struct held_fd {
  int fd = -1;
  ~held_fd() {
    if (fd >= 0) close(fd);
  }
};

// A pipe at `rel`; with `writer`, held open for writing by the test, so
// that a read from it would wait for ever.
void make_fifo(const test_dir& td, const std::string& rel, held_fd* writer = nullptr) {
  if (mkfifo(td.at(rel).c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + rel);
  if (writer) writer->fd = open(td.at(rel).c_str(), O_RDWR | O_CLOEXEC);
}

// A FILES.BBS that is no ordinary file is refused at once: reading a pipe
// or a device could wait or run for ever.  The directory is skipped with
// the message and its reason, and the run ends normally, with status 2
// for a list that is there but cannot be read.
TEST(bad_input, files_bbs_that_is_no_regular_file) {
  struct {
    const char* name;
    void (*make)(const test_dir& td, held_fd* writer);
    const char* reason;  // "" for a list that is not there
  } cases[] = {
      {"a pipe without a writer",
       [](const test_dir& td, held_fd*) { make_fifo(td, "cd/BAD/FILES.BBS"); },
       "not an ordinary file"},
      {"a pipe whose writer never writes",
       [](const test_dir& td, held_fd* writer) { make_fifo(td, "cd/BAD/FILES.BBS", writer); },
       "not an ordinary file"},
      // The search that finds a name in another case reports files alone.
      {"a lower-case pipe, not found by its folded name",
       [](const test_dir& td, held_fd* writer) { make_fifo(td, "cd/BAD/files.bbs", writer); },
       ""},
      {"a broken link",
       [](const test_dir& td, held_fd*) { td.symlink("nowhere", "cd/BAD/FILES.BBS"); }, ""},
      {"a link to itself",
       [](const test_dir& td, held_fd*) { td.symlink("FILES.BBS", "cd/BAD/FILES.BBS"); },
       "Too many levels of symbolic links"},
      {"a link to an endless device",
       [](const test_dir& td, held_fd*) { td.symlink("/dev/zero", "cd/BAD/FILES.BBS"); },
       "a symbolic link to outside its directory"},
      {"unreadable by the user running it",
       [](const test_dir& td, held_fd*) {
         td.write("cd/BAD/FILES.BBS", "FOO.ZIP          Test\r\n");
         td.chmod("cd/BAD/FILES.BBS", 0);
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.open_to_all();
    make_foo(td, "cd/BAD");
    td.mkdir("out");
    td.chmod("out", 0777);
    held_fd writer;
    c.make(td, &writer);
    run_options opt;
    if (is_root()) opt.uid = opt.gid = nobody;
    run_result r = run_bounded({td.at("cd"), td.at("out") + "/", "17"}, opt);
    // A missing list leaves nothing to convert; an unreadable one is the
    // failure itself.
    std::string want = skip_message(td.at("cd/BAD"), c.reason);
    if (!*c.reason) want += "Error: nothing to convert in " + td.at("cd") + "/\r\n";
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, want) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), "") << c.name;
  }
}

// With -r a directory gets a listing by its list's name alone, and what
// that name turns out to be is told when the list is opened: a list its
// directory names but does not let the user reach, like a pipe, is no
// list and is passed over in silence; one that is there but cannot be
// read, or is a directory, fails as it does without -r.
TEST(bad_input, recursive_list_found_by_name_opens_as_without) {
  struct {
    const char* name;
    void (*make)(const test_dir& td);
    const char* reason;  // "" when passed over
  } cases[] = {
      {"in a directory that lists but cannot be searched",
       [](const test_dir& td) {
         td.write("cd/BAD/FILES.BBS", bbs("FOO.ZIP", "Test"));
         td.chmod("cd/BAD", 0444);
       },
       ""},
      {"unreadable by the user running it",
       [](const test_dir& td) {
         td.write("cd/BAD/FILES.BBS", bbs("FOO.ZIP", "Test"));
         td.chmod("cd/BAD/FILES.BBS", 0);
       },
       "Permission denied"},
      {"a pipe", [](const test_dir& td) { make_fifo(td, "cd/BAD/FILES.BBS"); }, ""},
      {"a directory", [](const test_dir& td) { td.mkdir("cd/BAD/FILES.BBS"); }, "not an ordinary file"},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.open_to_all();
    make_foo_dir(td, "cd/GOOD");
    td.mkdir("cd/BAD");
    td.mkdir("out");
    td.chmod("out", 0777);
    c.make(td);
    run_options opt;
    if (is_root()) opt.uid = opt.gid = nobody;
    run_result r = run_bounded({"-q", "-r", td.at("cd"), td.at("out") + "/", "17"}, opt);
    td.chmod("cd/BAD", 0755);
    EXPECT_EQ(r.status, *c.reason ? 2 : 0) << c.name;
    // Without the screen copy, messages end in a plain line feed.
    std::string want = "Error: cannot open input file " + td.at("cd/BAD/FILES.BBS") + ": " +
                       c.reason + "\nSkipping to next directory.\n";
    EXPECT_EQ(r.out, *c.reason ? want : "") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), ".zentraf-listings GOOD") << c.name;
  }
}

// With --lists A.LST,B.LST, a first list that is there but does not open
// is the directory's answer: the run names it and why, and does not take
// the second in its place, which would hide the fault behind a listing
// of other descriptions.  One that is not there passes on to the next.
TEST(bad_input, a_list_that_does_not_open_is_not_passed_over) {
  struct {
    const char* name;
    void (*make)(const test_dir& td);
    const char* reason;  // "" for a list that is not there
  } cases[] = {
      {"unreadable by the user running it",
       [](const test_dir& td) {
         td.write("cd/D/A.LST", bbs("FOO.ZIP", "From A"));
         td.chmod("cd/D/A.LST", 0);
       },
       "Permission denied"},
      {"unreadable, named in another case",
       [](const test_dir& td) {
         td.write("cd/D/a.lst", bbs("FOO.ZIP", "From A"));
         td.chmod("cd/D/a.lst", 0);
       },
       "Permission denied"},
      {"a pipe", [](const test_dir& td) { make_fifo(td, "cd/D/A.LST"); }, "not an ordinary file"},
      {"a directory", [](const test_dir& td) { td.mkdir("cd/D/A.LST"); }, "not an ordinary file"},
      {"a link to itself", [](const test_dir& td) { td.symlink("A.LST", "cd/D/A.LST"); },
       "Too many levels of symbolic links"},
      {"a broken link is no list", [](const test_dir& td) { td.symlink("nowhere", "cd/D/A.LST"); }, ""},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.open_to_all();
    make_foo(td, "cd/D");
    td.write("cd/D/B.LST", bbs("FOO.ZIP", "From B"));
    td.mkdir("out");
    td.chmod("out", 0777);
    c.make(td);
    run_options opt;
    if (is_root()) opt.uid = opt.gid = nobody;
    run_result r = run_bounded({"--lists", "A.LST,B.LST", td.at("cd"), td.at("out") + "/", "17"}, opt);
    EXPECT_EQ(r.err, "") << c.name;
    if (!*c.reason) {
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_NE(td.read("out/D").find("From B"), std::string::npos) << c.name;
      continue;
    }
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "Error: cannot open input file " + td.at("cd/D/A.LST") + ": " + c.reason +
                         "\r\nSkipping to next directory.\r\n")
        << c.name;
    EXPECT_EQ(td.list("out"), "") << c.name;
  }
}

// A listing goes to every caller's terminal: the escape sequences, bells
// and form feeds of a disc's descriptions, on entry lines and on their
// continuation lines, reach it as blanks, and a name
// opening with "%" (the board would show the file the line names) is no
// entry line, found or not.  The run names each such file once the
// listing is written, writes the rest, and ends well.
TEST(bad_input, listings_carry_text_not_controls) {
  test_dir td;
  make_foo(td, "cd/D");
  td.write("cd/D/%ETC.TXT", "y");
  td.write("cd/D/FILES.BBS", bbs("FOO.ZIP", "\x1b[2JCleared\x07 and\x0c paged") +
                                 bbs("%ETC.TXT", "Would include") + bbs("%GONE", "Not here") +
                                 bbs("FOO.ZIP", "Again\x7f") + bbs("FOO.ZIP", "Plain") +
                                 "                 | then\x1b[0m\r\n");
  td.mkdir("out");
  run_result r = run_bounded({td.at("cd"), td.at("out") + "/", "17"});
  const std::string entries =
      foo_entry + " [2JCleared  and  paged" + foo_entry + "Again " + foo_entry + "Plain then [0m";
  const std::string why = ": not listed: a name beginning with '%' would be an include line to the board\r\n";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(td.read("out/D"), listing_head + entries);
  EXPECT_EQ(r.out, screen_head + entries + "zentraf: " + td.at("cd/D/%ETC.TXT") + why + "zentraf: " +
                       td.at("cd/D/%GONE") + why);
  EXPECT_EQ(r.err, "");
}

// The same for the names a directory gives, without a list: a name
// holding a control character or opening with "%" is no entry, and the
// notes are left out with -q.
TEST(bad_input, all_files_listing_carries_text_not_controls) {
  test_dir td;
  make_foo(td, "cd/D");
  td.write("cd/D/%ETC.TXT", "y");
  td.write("cd/D/E\x1b" "C.ZIP", "zz");
  td.mkdir("out");
  run_result r = run_bounded({"--all-files", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(td.read("out/D"), listing_head + foo_entry);
  EXPECT_EQ(r.out, screen_head + foo_entry + "zentraf: " + td.at("cd/D/%ETC.TXT") +
                       ": not listed: a name beginning with '%' would be an include line to the "
                       "board\r\nzentraf: " + td.at("cd/D/E\x1b" "C.ZIP") +
                       ": not listed: a name holding a control character cannot stand in a "
                       "listing\r\n");
  run_result quiet = run_bounded({"-q", "--all-files", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(r.err, "");
}

// Names in FILES.BBS that would reach outside the directory or widen the
// lookup are no DOS names: those lines are no entries and nothing is
// looked up for them, although a file they could match exists.  A NUL byte
// ends the name or the description where it stands.
TEST(bad_input, names_that_must_not_be_looked_up) {
  test_dir td;
  make_foo(td, "cd/FILES");
  td.write("cd/FILES/A", "a");
  td.write("cd/ROOT.TXT", "in the root");
  td.mkdir("out");
  const std::string files_bbs =
      bbs("../ROOT.TXT", "Parent directory") + bbs("/etc/passwd", "Absolute path") +
      bbs("*", "Every file") + bbs("*.*", "Every file") +
      bbs("?", "One character, and A exists") + bbs("FOO.ZI?", "One wildcard") +
      bbs(".", "This directory") + bbs("..", "The parent") + bbs("./FOO.ZIP", "Through the dot") +
      bbs("FOO.ZIP\0junk"s, "NUL ends the name") + bbs("\0OO.ZIP"s, "NUL first: no name") +
      bbs("FO\0/../../et"s, "Cut before the path") + bbs("FOO.ZIP", "Shown\0hidden"s);
  td.write("cd/FILES/FILES.BBS", files_bbs);
  const std::string want =
      foo_entry + "NUL ends the name" + offline("FO") + "Cut before the path" + foo_entry + "Shown";
  run_result r = run_bounded({td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, screen_head + want);
  EXPECT_EQ(td.read("out/FILES"), listing_head + want);
}

// Description columns at and beyond a description's length, at the
// largest allowed, past it, and as arguments of 10,000 characters.
TEST(bad_input, description_column_extremes) {
  const std::string x45(45, 'x');
  const std::string column =
      "the description column must be a whole number from 0 to 32767 or 'auto', not ";
  struct {
    const char* name;
    std::string arg;
    std::string files_bbs;
    int status;
    std::string want;  // the listing after its header, or the refusal
    std::string after = "";  // on the screen after the listing, % for the list
  } cases[] = {
      {"254", "254",
       "FOO.ZIP" + std::string(247, ' ') + "Starts at 254\r\n" + bbs("FOO.ZIP", "Ends before 254"),
       0, foo_entry + "Starts at 254" + foo_entry},
      {"32767 on lines long enough", "32767",
       "FOO.ZIP " + std::string(32759, '.') + "Far out\r\n" + "FOO.ZIP " +
           std::string(32759, '.') + std::string(300, 'x') + "\r\n",
       0, foo_entry + "Far out" + foo_entry + x45 + cont + x45 + cont + x45,
       "zentraf: column 32767 cuts into the descriptions of % (2 of 2 lines); 'auto' reads them from 8\r\n"},
      {"99999", "99999", "FOO.ZIP          Test\r\n", 1, refusal(column + "'99999'")},
      {"10,000 characters: zeros, then 17", std::string(9998, '0') + "17",
       "FOO.ZIP          Test\r\n", 0, foo_entry + "Test"},
      {"10,000 characters: white space, then 17", std::string(9998, ' ') + "17",
       "FOO.ZIP          Test\r\n", 0, foo_entry + "Test"},
      {"10,000 characters: digits", std::string(10000, '1'), "FOO.ZIP          Test\r\n", 1,
       refusal(column + "'" + std::string(10000, '1') + "'")},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_foo(td, "cd/FILES");
    td.write("cd/FILES/FILES.BBS", c.files_bbs);
    td.mkdir("out");
    run_result r = run_bounded({td.at("cd"), td.at("out") + "/", c.arg});
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status == 1) {
      EXPECT_EQ(r.out, c.want) << c.name;
      EXPECT_EQ(td.list("out"), "") << c.name;
    } else {
      std::string after = c.after;
      if (size_t at = after.find('%'); at != std::string::npos) after.replace(at, 1, td.at("cd/FILES/FILES.BBS"));
      EXPECT_EQ(r.out, screen_head + c.want + after) << c.name;
      EXPECT_EQ(td.read("out/FILES"), listing_head + c.want) << c.name;
    }
  }
}

// A root or a listing prefix of 10,000 characters, longer than any path
// the system resolves: the documented failure, with the argument whole in
// the message, and nothing written.
TEST(bad_input, paths_of_10000_characters) {
  test_dir td;
  make_foo(td, "cd/FILES");
  td.write("cd/FILES/FILES.BBS", "FOO.ZIP          Test\r\n");
  td.mkdir("out");
  const std::string cd = td.at("cd"), out = td.at("out") + "/";
  const std::string long_cd = cd + repeat("/.", (10001 - cd.size()) / 2);
  const std::string long_out = out + repeat("./", (10001 - out.size()) / 2);
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string want_out;
  } cases[] = {
      {"root", {long_cd, out, "17"},
       "Error: cannot read directory " + long_cd + "/: File name too long\r\n"},
      {"listing prefix", {cd, long_out, "17"},
       "Error: cannot open output file " + long_out + "FILES: File name too long\r\n"},
  };
  for (const auto& c : cases) {
    ASSERT_GE(std::max(c.args[0].size(), c.args[1].size()), 10000u) << c.name;
    run_result r = run_bounded(c.args);
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, c.want_out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), "") << c.name;
  }
}

// A FILES.BBS of 100,000 lines, found, offline and wrapped entries mixed:
// every line becomes its entry, none lost or doubled.
TEST(bad_input, hundred_thousand_lines) {
  test_dir td;
  make_foo(td, "cd/FILES");
  td.write("cd/FILES/bar.zip", std::string(200, 'b'));
  td.touch("cd/FILES/bar.zip", 1994, 6, 30);
  td.mkdir("out");
  std::string files_bbs, want;
  for (int i = 0; i < 100000; ++i) {
    std::string n = std::to_string(i);
    switch (i % 3) {
      case 0:
        files_bbs += bbs("FOO.ZIP", "Entry " + n);
        want += foo_entry + "Entry " + n;
        break;
      case 1:
        files_bbs += bbs("MISSING.ZIP", "Entry " + n);
        want += offline("MISSING.ZIP") + "Entry " + n;
        break;
      case 2:
        files_bbs += bbs("BAR.ZIP", "Entry with a description long enough to need a second row, number " + n);
        want += "\r\nbar.zip           200  06-30-94  Entry with a description long enough to need" +
                cont + "a second row, number " + n;
        break;
    }
  }
  td.write("cd/FILES/FILES.BBS", files_bbs);
  run_result r = run_bounded({td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == screen_head + want) << "screen copy differs";
  EXPECT_TRUE(td.read("out/FILES") == listing_head + want) << "listing differs";
}

// A root of 5,000 directories, every seventh without FILES.BBS: each is
// visited once, in directory order, and gets its listing or its message.
TEST(bad_input, five_thousand_directories) {
  test_dir td;
  td.mkdir("out");
  auto has_list = [](int i) { return i % 7 != 3; };
  for (int i = 0; i < 5000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "D%04d", i);
    std::string dir = "cd/"s + name;
    make_foo(td, dir);
    if (has_list(i)) td.write(dir + "/FILES.BBS", bbs("FOO.ZIP", "Directory " + std::to_string(i)));
  }
  run_result r = run_bounded({td.at("cd"), td.at("out") + "/", "17"});
  std::string want_out;
  size_t listed = 0;
  for (const auto& name : td.readdir_order("cd")) {
    int i = std::stoi(name.substr(1));
    if (has_list(i)) {
      want_out += screen_head + foo_entry + "Directory " + std::to_string(i);
      ++listed;
    } else {
      want_out += skip_message(td.at("cd/" + name));
    }
  }
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == want_out) << "screen output differs";
  EXPECT_EQ(listed, 4286u);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(td.at("out"))) {
    std::string name = e.path().filename().string();
    if (name == ".zentraf-listings") continue;  // the record, beside the listings
    ++files;
    EXPECT_EQ(td.read("out/" + name),
              listing_head + foo_entry + "Directory " + std::to_string(std::stoi(name.substr(1))))
        << name;
  }
  EXPECT_EQ(files, listed);
}

// Symbolic links in the root that loop: to themselves, to each other, and
// through more links than the system follows.  They are passed over
// without a word; a link to the root itself is a directory like any other.
TEST(bad_input, symbolic_link_loops_in_root) {
  test_dir td;
  td.symlink("SELF", "cd/SELF");
  td.symlink("PONG", "cd/PING");
  td.symlink("PING", "cd/PONG");
  td.symlink(".", "cd/UP");
  td.symlink(repeat("UP/", 40) + "UP", "cd/DEEP");  // 42 links to follow
  make_foo(td, "cd");
  td.write("cd/FILES.BBS", bbs("FOO.ZIP", "In the root"));
  make_foo(td, "cd/REAL");
  td.write("cd/REAL/FILES.BBS", bbs("FOO.ZIP", "In a directory"));
  td.mkdir("out");
  run_result r = run_bounded({td.at("cd"), td.at("out") + "/", "17"});
  std::string want_out;
  for (const auto& name : td.readdir_order("cd")) {
    if (name == "UP") want_out += screen_head + foo_entry + "In the root";
    if (name == "REAL") want_out += screen_head + foo_entry + "In a directory";
  }
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, want_out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.list("out"), ".zentraf-listings REAL UP");
  EXPECT_EQ(td.read("out/UP"), listing_head + foo_entry + "In the root");
}

// Directories that vanish while the walk runs, without timing luck.  The
// root is given through a link, and the first directory's listing is far
// longer than a pipe holds, so while the test reads nothing the program is
// surely still in it.  The walk has read the root's directories before it
// converts any; then one later directory is removed, and the link is
// turned to another tree that lacks both: their FILES.BBS are gone by the
// time they are opened, and each is skipped with its message.
TEST(bad_input, directory_vanishes_during_walk) {
  test_dir td;
  for (const char* d : {"A", "B", "C"}) td.mkdir("tree1/"s + d);
  td.mkdir("tree2");
  std::vector<std::string> order = td.readdir_order("tree1");
  ASSERT_EQ(order.size(), 3u);
  const std::string big = order[0], moved = order[1], removed = order[2];
  std::string files_bbs, want;
  for (int i = 0; i < 40000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "F%07d.ZIP", i);
    files_bbs += bbs(name, "Entry " + std::to_string(i));
    want += offline(name) + "Entry " + std::to_string(i);
  }
  td.write("tree1/" + big + "/FILES.BBS", files_bbs);
  for (const auto& d : {moved, removed}) {
    make_foo(td, "tree1/" + d);
    td.write("tree1/" + d + "/FILES.BBS", bbs("FOO.ZIP", "Never listed"));
  }
  td.symlink("tree1", "cd");
  td.mkdir("out");

  run_options opt;
  opt.out = stdout_to::pipe;
  opt.act_after_bytes = 1;
  opt.act = [&] {
    std::filesystem::remove_all(td.at("tree1/" + removed));
    td.symlink("tree2", "cd.new");
    std::filesystem::rename(td.at("cd.new"), td.at("cd"));
  };
  ASSERT_GT(want.size(), 1000000u);  // far more than a pipe and a buffer hold
  run_result r = run_bounded({td.at("cd"), td.at("out") + "/", "17"}, opt);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == screen_head + want + skip_message(td.at("cd/" + moved)) +
                           skip_message(td.at("cd/" + removed)))
      << r.out.substr(std::min(r.out.size(), want.size()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.list("out"), ".zentraf-listings " + big);
  EXPECT_TRUE(td.read("out/" + big) == listing_head + want) << "listing differs";
}

}  // namespace
