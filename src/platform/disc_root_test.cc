// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disc_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/test_dir.h"

namespace {

// What lies on a disc is decided on the resolved path, by whole
// components, whatever the root was given as.
TEST(disc_root, holds_what_resolves_below_it) {
  test_dir td;
  td.write("cd/SUB/A.TXT", "a");
  td.write("cdx/B.TXT", "b");
  td.write("host/C.TXT", "c");
  td.symlink("SUB/A.TXT", "cd/IN");
  td.symlink("../cdx/B.TXT", "cd/BESIDE");
  td.symlink(td.at("host"), "cd/ETC");
  td.symlink("cd", "alias");
  td.write("img/cd.iso", "not really");
  const struct {
    const char* name;
    const char* root;  // relative to td
    const char* path;
    bool holds;
  } cases[] = {
      {"a file below", "cd", "cd/SUB/A.TXT", true},
      {"the root itself", "cd/", "cd", true},
      {"a link inside", "cd", "cd/IN", true},
      {"a link to a name that starts like the root", "cd", "cd/BESIDE", false},
      {"a link to the host", "cd", "cd/ETC/C.TXT", false},
      {"up and out", "cd", "cd/SUB/../../host/C.TXT", false},
      {"a root given through a link", "alias", "cd/SUB/A.TXT", true},
      {"a path through the root's link", "cd", "alias/IN", true},
      {"a missing file", "cd", "cd/GONE", false},
      {"a root inside an image file", "img/cd.iso/SUB", "img/cd.iso", true},
      {"a tree file beside the image", "img/cd.iso/SUB", "cd/SUB/A.TXT", false},
  };
  for (const auto& c : cases) {
    disc_root root;
    root.set(td.at(c.root));
    EXPECT_EQ(root.holds_path(td.at(c.path)), c.holds) << c.name;
    int fd = open(td.at(c.path).c_str(), O_RDONLY);
    if (fd >= 0) {
      EXPECT_EQ(root.holds_open(fd, td.at(c.path)), c.holds) << c.name << ", open";
      close(fd);
    }
  }
}

// A directory opened through the root as given, with no link on the way,
// is known to lie on the disc by the open alone; every other way there is
// opened all the same, left for a check of what is read in it.
TEST(disc_root, open_dir_vouches_only_for_a_path_without_links) {
  test_dir td;
  char real[PATH_MAX];
  if (!realpath(td.at("").c_str(), real) || std::string(real) != td.at(""))
    GTEST_SKIP() << "the test directory lies behind a link";
  td.write("cd/SUB/A.TXT", "a");
  td.mkdir("host");
  td.symlink("SUB", "cd/IN");
  td.symlink(td.at("host"), "cd/ETC");
  td.symlink("cd", "alias");
  td.mkdir("cdx/SUB");
  const struct {
    const char* name;
    const char* root;  // relative to td
    const char* path;
    int err;  // of the open, 0 when it opens
    bool on_disc;
  } cases[] = {
      {"a directory below", "cd", "cd/SUB", 0, true},
      {"the root itself", "cd/", "cd", 0, true},
      {"doubled slashes", "cd", "cd//SUB/", 0, true},
      {"a link inside", "cd", "cd/IN", 0, false},
      {"a link off the disc", "cd", "cd/ETC", 0, false},
      {"down and up again", "cd", "cd/SUB/../SUB", 0, false},
      {"a root given through a link", "alias", "alias/SUB", 0, false},
      {"the root's own name beside the link given", "alias", "cd/SUB", 0, false},
      {"a name that starts like the root", "cd", "cdx/SUB", 0, false},
      {"a directory missing", "cd", "cd/GONE", ENOENT, false},
      {"a file", "cd", "cd/SUB/A.TXT", ENOTDIR, false},
  };
  for (const auto& c : cases) {
    disc_root root;
    root.set(td.at(c.root));
    bool on_disc = !c.on_disc;
    errno = 0;
    int fd = root.open_dir(td.at(c.path), O_RDONLY | O_DIRECTORY | O_CLOEXEC, &on_disc);
    EXPECT_EQ(fd < 0 ? errno : 0, c.err) << c.name;
    if (fd < 0) continue;
    EXPECT_EQ(on_disc, c.on_disc) << c.name;
    close(fd);
  }
}

// A root never set holds everything: a search used outside a run.
TEST(disc_root, unset_holds_everything) {
  disc_root root;
  EXPECT_TRUE(root.holds("/etc/passwd"));
  EXPECT_TRUE(root.holds_path("/no/such/file"));
  bool on_disc = false;
  int fd = root.open_dir("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC, &on_disc);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(on_disc);
  if (fd >= 0) close(fd);
}

}  // namespace
