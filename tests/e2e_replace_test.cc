// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: an old listing replaced keeps who owns it, and a listing
// that is a symbolic link stays one, its target replaced.

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// The listing of cd/UTILS as make_foo_dir makes it.
const std::string listing = listing_head + foo_entry + "Test archive";

TEST(replace, listing_that_is_a_link_has_its_target_replaced) {
  test_dir td;
  make_foo_dir(td, "cd/UTILS");
  td.mkdir("out");
  td.write("area/UTILS.LST", "old\r\n");
  td.symlink("../area/UTILS.LST", "out/UTILS");
  run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0);
  char to[256];
  ssize_t n = readlink(td.at("out/UTILS").c_str(), to, sizeof to);
  EXPECT_EQ(n < 0 ? "(not a link)" : std::string(to, static_cast<size_t>(n)),
            "../area/UTILS.LST");
  EXPECT_EQ(td.read("area/UTILS.LST"), listing);
  EXPECT_EQ(td.list("out"), ".zentraf-listings UTILS");
  EXPECT_EQ(td.list("area"), "UTILS.LST");
}

// The board's user must still read its listing after a run as root.
TEST(replace, owner_group_and_mode_kept_as_root) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  test_dir td;
  make_foo_dir(td, "cd/UTILS");
  td.write("out/UTILS", "old\r\n");
  ASSERT_EQ(chown(td.at("out/UTILS").c_str(), 65534, 65534), 0);
  td.chmod("out/UTILS", 0640);
  run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0);
  struct stat st;
  ASSERT_EQ(stat(td.at("out/UTILS").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(td.read("out/UTILS"), listing);
  EXPECT_EQ(td.list("out"), ".zentraf-listings UTILS");
}

}  // namespace
