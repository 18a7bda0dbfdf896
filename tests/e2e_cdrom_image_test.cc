// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a CD-ROM image authored with genisoimage and mounted
// read-only with fuseiso, converted the way an operator runs the program on
// a disc.  Such a mount reports plain ISO 9660 names in lower case, every
// entry read-only, and the dates recorded on the disc.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/privilege.h"
#include "support/run_program.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"
#include "support/tool_path.h"

namespace {

using namespace std::string_literals;

// Runs a helper tool to its end, killed if it takes longer than a few
// seconds: a stuck FUSE daemon must not hang the suite.
run_result run_tool(const std::string& path, const std::vector<std::string>& args) {
  run_options opt;
  opt.argv0 = path;
  opt.timeout_ms = 20000;
  return run_program(path, args, opt);
}

// True while `dir` is a mount point: it lies on another device than its
// parent.  False when it does not exist.
bool is_mount_point(const std::string& dir) {
  struct stat self, parent;
  return stat(dir.c_str(), &self) == 0 && stat((dir + "/..").c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

// Polls `done` every 20 ms for at most ten seconds.
template <typename F>
bool wait_for(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// An image mounted read-only with fuseiso, unmounted whatever the outcome
// of the test.  fuseiso's -p creates the mount point and removes it once
// its daemon has let go of the mount, so the guard waits for that before
// the scratch tree that holds it goes.
class iso_mount {
 public:
  iso_mount(const std::string& fuseiso, const std::string& fusermount,
            const std::string& image, const std::string& dir)
      : fusermount_(fusermount), dir_(dir) {
    // -n: keep no mount table in $HOME; "-o ro" for FUSE itself.
    run_result r = run_tool(fuseiso, {"-n", "-p", image, dir, "-o", "ro"});
    if (r.timed_out || r.status != 0) {
      error_ = "fuseiso failed (status " + std::to_string(r.status) + "): " + r.err;
      return;
    }
    if (!wait_for([&] { return is_mount_point(dir_); })) {
      error_ = "the mount did not appear within ten seconds";
      return;
    }
    ok_ = true;
  }

  ~iso_mount() {
    if (is_mount_point(dir_)) run_tool(fusermount_, {"-u", dir_});
    if (is_mount_point(dir_)) run_tool(fusermount_, {"-u", "-z", dir_});
    wait_for([&] { return access(dir_.c_str(), F_OK) != 0; });
  }

  iso_mount(const iso_mount&) = delete;
  iso_mount& operator=(const iso_mount&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::string fusermount_;
  std::string dir_;
  bool ok_ = false;
  std::string error_;
};

// The disc: upper-case 8.3 names as an ISO 9660 level 1 image holds them,
// CR LF lists naming the files in upper case, one directory without a
// list, one with an empty list, dates on either side of 2000 and one
// before a DOS date can be.
void author_tree(const test_dir& td) {
  td.write("src/README.TXT", "Read me first\r\n");
  td.write("src/UTILS/FOO.ZIP", std::string(1234, 'z'));
  td.touch("src/UTILS/FOO.ZIP", 1995, 7, 4);
  td.write("src/UTILS/HEXVIEW.TXT", std::string(270, 'h'));
  td.touch("src/UTILS/HEXVIEW.TXT", 1999, 12, 31);
  td.write("src/UTILS/SUB/X.TXT", "x");
  td.write("src/UTILS/FILES.BBS",
           "FOO.ZIP          Test archive\r\n"
           "HEXVIEW.TXT      Hex and text viewer for files of any size, with "
           "search by byte string or by text and a split screen\r\n"
           "SUB              A directory, not a file\r\n");
  td.write("src/GAMES/MAZE.TXT", std::string(99, 'm'));
  td.touch("src/GAMES/MAZE.TXT", 2003, 2, 1);
  td.write("src/GAMES/OLD.TXT", std::string(7, 'o'));
  td.touch("src/GAMES/OLD.TXT", 1975, 5, 5);
  td.write("src/GAMES/FILES.BBS",
           "MAZE.TXT         Maze generator\r\n"
           "OLD.TXT          Older than DOS dates\r\n"
           "TETRA.ZIP        Missing from this disc\r\n\x1a");
  td.write("src/DOCS/FAQ.TXT", "Questions\r\n");
  td.write("src/EMPTY/FILES.BBS", "");
}

// What each listing holds after its header, with the names as the mount
// spells them; "docs" has no list, and the line naming SUB is no entry.
const std::map<std::string, std::string> listings = {
    {"utils",
     "\r\nfoo.zip          1234  07-04-95  Test archive"
     "\r\nhexview.txt       270  12-31-99  Hex and text viewer for files of any size," +
         cont + "with search by byte string or by text and a" + cont + "split screen"},
    {"games",
     "\r\nmaze.txt           99  02-01-03  Maze generator"
     "\r\nold.txt             7  01-01-80  Older than DOS dates"
     "\r\nTETRA.ZIP           0  OFF-LINE  Missing from this disc"},
    {"empty", ""},
};

TEST(cdrom_image, mounted_image_converts_byte_for_byte) {
  if (std::string why = fuse_unavailable(); !why.empty()) GTEST_SKIP() << why;
  std::string fuseiso = tool_path("fuseiso");
  std::string fusermount = tool_path("fusermount");
  if (fusermount.empty()) fusermount = tool_path("fusermount3");
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  if (fuseiso.empty()) GTEST_SKIP() << "fuseiso is not installed";
  if (fusermount.empty()) GTEST_SKIP() << "fusermount is not installed";

  test_dir td;
  author_tree(td);
  td.mkdir("out");
  ASSERT_NO_THROW(author_image(td.at("src"), td.at("cd.iso"), {}));

  const std::string cd = td.at("mnt");
  iso_mount mount(fuseiso, fusermount, td.at("cd.iso"), cd);
  if (std::string why = mount_refused(mount.error()); !mount.ok() && !why.empty())
    GTEST_SKIP() << why;
  ASSERT_TRUE(mount.ok()) << mount.error();

  // The mount is what the expected text assumes: lower-case names, and
  // nothing can be written to it.
  std::vector<std::string> names = td.readdir_order("mnt");
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"docs", "empty", "games", "readme.txt", "utils"}));
  int fd = open((cd + "/utils/NEW.TXT").c_str(), O_WRONLY | O_CREAT, 0644);
  EXPECT_LT(fd, 0) << "the mount is writable";
  if (fd >= 0) close(fd);

  run_options opt;
  opt.timeout_ms = 60000;
  run_result r = zentraf({cd, td.at("out") + "/", "17"}, opt);

  std::string want_out;
  for (const auto& name : td.readdir_order("mnt")) {
    if (name == "docs")
      want_out += skip_message(cd + "/docs");
    else if (listings.count(name))
      want_out += screen_head + listings.at(name);
  }
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, want_out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(td.list("out"), ".zentraf-listings empty games utils");
  for (const auto& [name, body] : listings)
    EXPECT_EQ(td.read("out/" + name), listing_head + body) << name;
}

}  // namespace
