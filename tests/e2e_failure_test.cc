// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: runs that cannot finish their job.  Each ends with status 2
// (or by the signal that stopped it) and leaves every earlier listing as it
// was, with no scratch file beside it.

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/privilege.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"
#include "support/tool_path.h"

namespace {

using namespace std::string_literals;

// A CD-ROM directory UTILS whose listing `utils_listing` holds three
// entries after the header.
void make_utils(const test_dir& td) {
  make_foo(td, "cd/UTILS");
  td.write("cd/UTILS/README.TXT", std::string(300, 'r'));
  td.touch("cd/UTILS/README.TXT", 1995, 7, 4);
  td.write("cd/UTILS/FILES.BBS",
           "FOO.ZIP          Test archive\r\n"
           "README.TXT       Read this first\r\n"
           "NOSUCH.ZIP       Listed but missing\r\n");
}
const std::string utils_listing =
    foo_entry + "Test archive"
    "\r\nREADME.TXT        300  07-04-95  Read this first"
    "\r\nNOSUCH.ZIP          0  OFF-LINE  Listed but missing";

void make_games(const test_dir& td) {
  td.write("cd/GAMES/MAZE.TXT", std::string(99, 'm'));
  td.touch("cd/GAMES/MAZE.TXT", 2001, 3, 2);
  td.write("cd/GAMES/FILES.BBS", "MAZE.TXT         Maze\r\n");
}
const std::string games_listing = "\r\nMAZE.TXT           99  03-02-01  Maze";

const std::string old_listing = "the old listing\r\n";

// A FILES.BBS of `n` entries for files not on the disc, and what its
// listing holds after the header, far more than a pipe or a buffer holds.
struct long_list {
  std::string files_bbs;
  std::string body;
};
long_list make_long_list(int n) {
  long_list l;
  for (int i = 0; i < n; ++i) {
    char line[64];
    snprintf(line, sizeof line, "F%07d.ZIP     Entry number %d\r\n", i, i);
    l.files_bbs += line;
    snprintf(line, sizeof line, "\r\nF%07d.ZIP        0  OFF-LINE  Entry number %d", i, i);
    l.body += line;
  }
  return l;
}

TEST(failure, root_cannot_be_read) {
  struct {
    const char* name;
    const char* cd;
    void (*make)(const test_dir&);
    const char* reason;
  } cases[] = {
      {"missing", "nowhere", [](const test_dir&) {}, "No such file or directory"},
      {"a file", "cd", [](const test_dir& td) { td.write("cd", "not a directory\r\n"); },
       "not a disc image zentraf reads"},
      {"unreadable", "cd",
       [](const test_dir& td) {
         make_utils(td);
         td.chmod("cd", 0);
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.open_to_all();
    c.make(td);
    td.mkdir("out");
    td.chmod("out", 0777);
    run_options opt;
    if (is_root()) opt.uid = opt.gid = nobody;
    run_result r = zentraf({td.at(c.cd), td.at("out") + "/", "17"}, opt);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "Error: cannot read directory " + td.at(c.cd) + "/: " + c.reason + "\r\n")
        << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), "") << c.name;
  }
}

// The listing cannot be put in place: the run ends at once, before the
// header, and whatever stood at the listing's path stays as it was.
TEST(failure, listing_cannot_be_created) {
  struct {
    const char* name;
    const char* prefix;
    void (*make)(const test_dir&);
    bool as_nobody;
    const char* reason;
  } cases[] = {
      {"listing directory missing", "nowhere/", [](const test_dir&) {}, false,
       "No such file or directory"},
      {"a directory has the listing's name", "out/",
       [](const test_dir& td) { td.write("out/UTILS/KEEP", old_listing); }, false,
       "Is a directory"},
      {"read-only listing, even for root", "out/",
       [](const test_dir& td) {
         td.write("out/UTILS", old_listing);
         td.chmod("out/UTILS", 0444);
       },
       false, "Permission denied"},
      {"listing directory not writable", "out/",
       [](const test_dir& td) {
         td.write("out/UTILS", old_listing);
         td.chmod("out/UTILS", 0666);
         td.chmod("out", 0555);
       },
       true, "Permission denied"},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.open_to_all();
    make_utils(td);
    td.mkdir("out");
    c.make(td);
    std::string before = td.list("out");
    int mode_before = td.mode("out/UTILS");
    run_options opt;
    if (c.as_nobody && is_root()) opt.uid = opt.gid = nobody;
    run_result r = zentraf({td.at("cd"), td.at(c.prefix), "17"}, opt);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "Error: cannot open output file " + td.at(c.prefix) + "UTILS: " + c.reason +
                         "\r\n")
        << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.list("out"), before) << c.name;
    EXPECT_EQ(td.mode("out/UTILS"), mode_before) << c.name;
    if (td.exists("out/UTILS/KEEP")) {
      EXPECT_EQ(td.read("out/UTILS/KEEP"), old_listing) << c.name;
    } else if (td.exists("out/UTILS")) {
      EXPECT_EQ(td.read("out/UTILS"), old_listing) << c.name;
    }
  }
}

// A disk that fills up part-way, at points of the listing from its first
// byte to its last: the old listing survives, and the screen shows what was
// written, then the message.  One byte more room than the last case and
// the listing fits, so that case did fail on the last byte.
TEST(failure, listing_write_fails) {
  const std::string listing = listing_head + utils_listing;
  const long long head = static_cast<long long>(listing_head.size());
  const long long size = static_cast<long long>(listing.size());
  struct {
    const char* name;
    long long limit;
  } cases[] = {
      {"no room at all", 0},
      {"one byte of the header fits", 1},
      {"inside the header", 100},
      {"the line break after the header", head},
      {"inside the first entry", head + 10},
      {"inside the last entry", size - 10},
      {"the last byte", size - 1},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_utils(td);
    td.write("out/UTILS", old_listing);
    td.chmod("out/UTILS", 0640);
    run_options opt;
    opt.out = stdout_to::pipe;  // the limit would stop a file on stdout too
    opt.fsize_limit = c.limit;
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"}, opt);
    std::string message =
        "Error: cannot write output file " + td.at("out/UTILS") + ": File too large\r\n";
    EXPECT_EQ(r.status, 2) << c.name;
    ASSERT_TRUE(r.out.ends_with(message)) << c.name << ": " << r.out;
    std::string echo = r.out.substr(0, r.out.size() - message.size());
    EXPECT_TRUE((screen_head + utils_listing).starts_with(echo)) << c.name << ": " << echo;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(td.read("out/UTILS"), old_listing) << c.name;
    EXPECT_EQ(td.mode("out/UTILS"), 0640) << c.name;
    EXPECT_EQ(td.list("out"), "UTILS") << c.name;
  }

  test_dir td;
  make_utils(td);
  td.mkdir("out");
  run_options opt;
  opt.out = stdout_to::pipe;
  opt.fsize_limit = size;
  run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"}, opt);
  EXPECT_EQ(r.status, 0) << "exactly the listing's size";
  EXPECT_EQ(td.read("out/UTILS"), listing) << "exactly the listing's size";
}

// A listing far longer than the output buffer meets a full disk part-way:
// the run ends at once, with the entries not yet read left unconverted
// and the directory after it not touched.
TEST(failure, long_listing_write_fails_part_way) {
  test_dir td;
  td.mkdir("cd/A");
  td.mkdir("cd/B");
  std::vector<std::string> order = td.readdir_order("cd");
  ASSERT_EQ(order.size(), 2u);
  const std::string first = order[0], second = order[1];
  long_list list = make_long_list(20000);
  const std::string echo_all = screen_head + list.body;
  td.write("cd/" + first + "/FILES.BBS", list.files_bbs);
  td.write("cd/" + second + "/FILES.BBS", "FOO.ZIP          Test archive\r\n");
  td.write("out/" + first, old_listing);
  td.write("out/" + second, old_listing);
  run_options opt;
  opt.out = stdout_to::pipe;
  opt.fsize_limit = 100000;
  run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"}, opt);
  std::string message =
      "Error: cannot write output file " + td.at("out/" + first) + ": File too large\r\n";
  EXPECT_EQ(r.status, 2);
  ASSERT_TRUE(r.out.ends_with(message)) << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 200));
  std::string echo = r.out.substr(0, r.out.size() - message.size());
  EXPECT_TRUE(echo_all.starts_with(echo));
  EXPECT_LT(echo.size(), echo_all.size() / 2) << "the run went on after the failed write";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.read("out/" + first), old_listing);
  EXPECT_EQ(td.read("out/" + second), old_listing);
  EXPECT_EQ(td.list("out"), "A B");
}

// A listing directory that anyone may write to but that keeps each
// user's files their own (the sticky bit, as on /tmp): the new listing can
// be written, but not renamed over another user's old one.  The run ends
// as for a failed write, the old listing kept and the scratch file gone.
TEST(failure, listing_cannot_replace_another_users_file) {
  if (!is_root()) GTEST_SKIP() << "needs root to make a file owned by another user";
  test_dir td;
  td.open_to_all();
  make_utils(td);
  td.write("out/UTILS", old_listing);
  td.chmod("out/UTILS", 0666);
  td.chmod("out", 01777);
  run_options opt;
  opt.out = stdout_to::pipe;
  opt.uid = opt.gid = nobody;
  run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"}, opt);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, screen_head + utils_listing + "Error: cannot write output file " +
                       td.at("out/UTILS") + ": Operation not permitted\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.read("out/UTILS"), old_listing);
  EXPECT_EQ(td.mode("out/UTILS"), 0666);
  EXPECT_EQ(td.list("out"), "UTILS");
}

// Standard output that cannot take the echo: every listing is still
// written, and the one message goes to standard error.
TEST(failure, stdout_cannot_be_written) {
  struct {
    const char* name;
    stdout_to out;
    const char* reason;
  } cases[] = {
      {"full disk", stdout_to::path, "No space left on device"},
      {"reader gone", stdout_to::closed_pipe, "Broken pipe"},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_utils(td);
    make_games(td);
    td.write("out/UTILS", old_listing);
    td.chmod("out/UTILS", 0600);
    run_options opt;
    opt.out = c.out;
    opt.stdout_path = "/dev/full";
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"}, opt);
    EXPECT_EQ(r.signal, 0) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
    // Standard error is no DOS text stream; either line end will do.
    std::string message = "Error: cannot write standard output: "s + c.reason;
    EXPECT_TRUE(r.err == message + "\r\n" || r.err == message + "\n") << c.name << ": " << r.err;
    EXPECT_EQ(td.list("out"), ".zentraf-listings GAMES UTILS") << c.name;
    EXPECT_EQ(td.read("out/UTILS"), listing_head + utils_listing) << c.name;
    EXPECT_EQ(td.mode("out/UTILS"), 0600) << c.name;
    EXPECT_EQ(td.read("out/GAMES"), listing_head + games_listing) << c.name;
  }
}

// Interrupted in the middle of a listing far longer than a pipe holds: the
// old listing stays, and the half-written new one is gone.  The last case
// signals while the program waits on standard output that nobody reads.
TEST(failure, interrupted_run_leaves_old_listing) {
  const std::string big = make_long_list(20000).files_bbs;
  struct {
    const char* name;
    int sig;
    int after_ms;
  } cases[] = {
      {"SIGINT", SIGINT, -1},
      {"SIGTERM", SIGTERM, -1},
      {"SIGHUP", SIGHUP, -1},
      {"SIGINT while blocked on output", SIGINT, 200},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.write("cd/BIG/FILES.BBS", big);
    td.write("out/BIG", old_listing);
    run_options opt;
    opt.out = stdout_to::pipe;
    opt.signal = c.sig;
    opt.signal_after_bytes = 20000;
    opt.signal_after_ms = c.after_ms;
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"}, opt);
    EXPECT_TRUE(r.signal == c.sig || (r.signal == 0 && r.status != 0))
        << c.name << ": status " << r.status << ", signal " << r.signal;
    EXPECT_TRUE(r.out.starts_with(screen_head + "\r\nF0000000.ZIP        0  OFF-LINE")) << c.name;
    EXPECT_EQ(td.read("out/BIG"), old_listing) << c.name;
    EXPECT_EQ(td.list("out"), "BIG") << c.name;
  }
}

// Interrupted in the second of three long listings: the first is complete
// and in place, the one in progress and the one not begun keep their old
// text, and no scratch file is left.  The signal goes once the screen
// shows a good part of the second listing; the program cannot be further
// ahead than a pipe and its own buffer, far less than that listing.
TEST(failure, interrupted_between_listings) {
  const long_list list = make_long_list(20000);
  for (int sig : {SIGINT, SIGTERM}) {
    test_dir td;
    for (const char* d : {"A", "B", "C"}) {
      td.write("cd/"s + d + "/FILES.BBS", list.files_bbs);
      td.write("out/"s + d, old_listing);
    }
    std::vector<std::string> order = td.readdir_order("cd");
    ASSERT_EQ(order.size(), 3u);
    const std::string echo = screen_head + list.body;
    run_options opt;
    opt.out = stdout_to::pipe;
    opt.signal = sig;
    opt.signal_after_bytes = echo.size() + 200000;
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"}, opt);
    EXPECT_EQ(r.signal, sig) << sig << ": status " << r.status;
    EXPECT_TRUE(r.out.starts_with(echo + echo.substr(0, 200000))) << sig;
    EXPECT_LT(r.out.size(), 2 * echo.size()) << sig;
    EXPECT_TRUE(td.read("out/" + order[0]) == listing_head + list.body) << sig;
    EXPECT_EQ(td.read("out/" + order[1]), old_listing) << sig;
    EXPECT_EQ(td.read("out/" + order[2]), old_listing) << sig;
    EXPECT_EQ(td.list("out"), "A B C") << sig;
  }
}

// Ended by timeout(1), as a cron job is bounded: it sends the signal to
// the program and then to its process group, two back to back.  Neither
// may kill the program before it has removed its temporary file.  Each
// run is cut part-way through a list far too long to finish in time: a
// line for a file the disc lacks costs no system call, so the list is
// near the size a list may have.
TEST(failure, timeout_leaves_no_temporary_file) {
  std::string timeout = tool_path("timeout");
  if (timeout.empty()) GTEST_SKIP() << "timeout(1) is not installed";
  test_dir td;
  td.write("cd/UTILS/FILES.BBS", make_long_list(1500000).files_bbs);
  td.write("out/UTILS", old_listing);
  for (const char* sig : {"TERM", "INT", "HUP"}) {
    for (int i = 0; i < 8; ++i) {
      run_options opt;
      opt.timeout_ms = 20000;
      run_result r = run_program(
          timeout, {"-s", sig, "0.05", zentraf_bin, "-q", td.at("cd"), td.at("out") + "/", "17"},
          opt);
      ASSERT_EQ(r.status, 124) << sig << ": the run was not cut short";
      ASSERT_EQ(td.list("out"), "UTILS") << sig << ", run " << i;
      ASSERT_EQ(td.read("out/UTILS"), old_listing) << sig << ", run " << i;
    }
  }
}

}  // namespace
