// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disc_root.h"

#include <fcntl.h>
#include <unistd.h>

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

// A root never set holds everything: a search used outside a run.
TEST(disc_root, unset_holds_everything) {
  disc_root root;
  EXPECT_TRUE(root.holds("/etc/passwd"));
  EXPECT_TRUE(root.holds_path("/no/such/file"));
}

}  // namespace
