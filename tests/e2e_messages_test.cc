// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: what each message says and the status it comes with, on the
// screen and with -q, where a run from cron hears only of what needs a
// look, in lines that end in LF alone.

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

void make_utils(const test_dir& td) {
  make_foo(td, "cd/UTILS");
  td.write("cd/UTILS/FILES.BBS", "FOO.ZIP          Test archive\r\n");
}
const std::string utils_screen = screen_head + foo_entry + "Test archive";

// `text` with every "@" turned into the scratch directory's path.
std::string at(const test_dir& td, std::string text) {
  for (size_t i; (i = text.find('@')) != std::string::npos;) text.replace(i, 1, td.path());
  return text;
}

// `text` with every LF turned into CR LF, as the screen sends it.
std::string crlf(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '\n' ? "\r\n"s : std::string(1, ch);
  return out;
}

// Each message once: the fixture that gives it, what a run shows without
// -q (`before` it, the screen copy of what was converted first; then
// `shown`, in LF form) and with -q (`quiet`, where it differs from
// `shown`), and the status either way.
TEST(messages, table) {
  const std::string too_long(300, 'x');
  const struct {
    const char* name;
    void (*make)(const test_dir&);
    std::vector<std::string> args;  // "@" is the scratch directory
    int status;
    std::string before, shown, quiet;
  } cases[] = {
      {"a directory without a list, the only one", [](const test_dir& td) { td.mkdir("cd/EMPTY"); },
       {"@/cd", "@/out/", "17"}, 2, "",
       "Error: cannot open input file @/cd/EMPTY/FILES.BBS\n"
       "Skipping to next directory.\n"
       "Error: nothing to convert in @/cd/\n",
       "Error: nothing to convert in @/cd/\n"},
      {"a list that is a loop of links",
       [](const test_dir& td) { td.symlink("FILES.BBS", "cd/LOOP/FILES.BBS"); },
       {"@/cd", "@/out/", "17"}, 2, "",
       "Error: cannot open input file @/cd/LOOP/FILES.BBS: Too many levels of symbolic links\n"
       "Skipping to next directory.\n",
       ""},
      {"a list that cannot be read to its end",
       [](const test_dir& td) {
         // Sparse, and longer than any list is read.
         td.write("cd/BAD/FILES.BBS", "");
         if (truncate(td.at("cd/BAD/FILES.BBS").c_str(), 65 << 20) != 0)
           throw std::runtime_error("truncate");
       },
       {"@/cd", "@/out/", "17"}, 2, screen_head,
       "Error: cannot read input file @/cd/BAD/FILES.BBS: File too large\n", ""},
      {"a list that is a link out of its directory",
       [](const test_dir& td) { td.symlink("/proc/self/mem", "cd/BAD/FILES.BBS"); },
       {"@/cd", "@/out/", "17"}, 2, "",
       "Error: cannot open input file @/cd/BAD/FILES.BBS: a symbolic link to outside its "
       "directory\n"
       "Skipping to next directory.\n",
       ""},
      {"a root that is missing", make_utils, {"@/nowhere", "@/out/", "17"}, 2, "",
       "Error: cannot read directory @/nowhere/: No such file or directory\n", ""},
      {"a root whose name is too long", make_utils, {"@/" + too_long, "@/out/", "17"}, 2, "",
       "Error: cannot read directory @/" + too_long + "/: File name too long\n", ""},
      {"a root without directories", [](const test_dir& td) { td.write("cd/FILES.BBS", ""); },
       {"@/cd", "@/out/", "17"}, 2, "", "Error: nothing to convert in @/cd/\n", ""},
      {"a listing directory that is missing", make_utils, {"@/cd", "@/nowhere/", "17"}, 2, "",
       "Error: cannot open output file @/nowhere/UTILS: No such file or directory\n", ""},
      {"a listing name that is too long", make_utils, {"@/cd", "@/out/" + too_long, "17"}, 2, "",
       "Error: cannot open output file @/out/" + too_long + "UTILS: File name too long\n", ""},
      {"a bad option", make_utils, {"--recursve", "@/cd", "@/out/", "17"}, 1, "",
       "zentraf: unknown option '--recursve'\n"
       "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\n"
       "\n"
       "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\n"
       "Try 'zentraf --help' for the options.\n",
       ""},
      {"two arguments", make_utils, {"@/cd", "@/out/"}, 1, "",
       "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\n"
       "\n"
       "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\n",
       ""},
  };
  for (const auto& c : cases) {
    for (bool quiet : {false, true}) {
      const std::string name = c.name + (quiet ? " (-q)"s : "");
      test_dir td;
      td.mkdir("cd");
      td.mkdir("out");
      c.make(td);
      std::vector<std::string> args;
      if (quiet) args.push_back("-q");
      for (const auto& a : c.args) args.push_back(at(td, a));
      run_result r = zentraf(args);
      // Only the note of a missing list is kept from -q.
      std::string quiet_out = c.quiet.empty() ? c.shown : c.quiet;
      EXPECT_EQ(r.status, c.status) << name;
      EXPECT_EQ(r.out, quiet ? at(td, quiet_out) : c.before + crlf(at(td, c.shown))) << name;
      EXPECT_EQ(r.err, "") << name;
      if (quiet) {
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << name;
      }
      if (c.status != 0) {
        EXPECT_FALSE(td.exists("out/UTILS")) << name;
      }
    }
  }
}

// A listing that the disk cannot take: the message ends the run, after
// the screen copy when there is one.
TEST(messages, listing_that_cannot_be_written) {
  for (bool quiet : {false, true}) {
    test_dir td;
    make_utils(td);
    td.mkdir("out");
    run_options opt;
    opt.out = stdout_to::pipe;
    opt.fsize_limit = 0;
    run_result r = zentraf({quiet ? "-q" : "--", td.at("cd"), td.at("out") + "/", "17"}, opt);
    std::string message =
        "Error: cannot write output file " + td.at("out/UTILS") + ": File too large\n";
    EXPECT_EQ(r.status, 2) << quiet;
    EXPECT_EQ(r.out, quiet ? message : utils_screen + crlf(message)) << quiet;
    EXPECT_EQ(td.list("out"), "") << quiet;
  }
}

// A disc on which some directories hold no list: with -q a good run says
// nothing at all, so that cron sends no mail.
TEST(messages, quiet_good_run_is_silent) {
  test_dir td;
  make_utils(td);
  td.mkdir("cd/EMPTY");
  td.mkdir("cd/ALSO.NOT");
  td.mkdir("out");
  for (bool recursive : {false, true}) {
    std::vector<std::string> args = {"-q", td.at("cd"), td.at("out") + "/", "17"};
    if (recursive) args.insert(args.begin(), "-r");
    run_result r = zentraf(args);
    EXPECT_EQ(r.status, 0) << recursive;
    EXPECT_EQ(r.out, "") << recursive;
    EXPECT_EQ(r.err, "") << recursive;
    EXPECT_EQ(td.list("out"), ".zentraf-listings UTILS") << recursive;
  }
}

// The listing prefix and the column swapped, as a sysop may type them:
// refused before anything is written, here or in the current directory.
TEST(messages, swapped_arguments_write_nothing) {
  test_dir td;
  make_utils(td);
  td.mkdir("bbs/files");
  td.mkdir("work");
  run_options opt;
  opt.cwd = td.at("work");
  run_result r = zentraf({td.at("cd"), "17", td.at("bbs/files") + "/"}, opt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, refusal("the description column must be a whole number from 0 to 32767 or "
                           "'auto', not '" + td.at("bbs/files") + "/'"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.list("work"), "");
  EXPECT_EQ(td.list("bbs/files"), "");
  EXPECT_EQ(td.list("cd/UTILS"), "FILES.BBS FOO.ZIP");
}

// What scripts read must arrive, or the status says it did not.
TEST(messages, help_and_version_to_a_full_disk) {
  for (const char* option : {"--help", "--version"}) {
    run_options opt;
    opt.out = stdout_to::path;
    opt.stdout_path = "/dev/full";
    run_result r = zentraf({option}, opt);
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_EQ(r.err, "Error: cannot write standard output: No space left on device\n") << option;
  }
}

}  // namespace
