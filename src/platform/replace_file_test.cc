// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/test_dir.h"

namespace {

std::string link_of(const std::string& path) {
  char to[4096];
  ssize_t n = readlink(path.c_str(), to, sizeof to);
  return n < 0 ? "(not a link)" : std::string(to, static_cast<size_t>(n));
}

// Writes "new" through a replace_file on `path` and commits it.
bool replace_with_new(const std::string& path) {
  failure why;
  auto f = replace_file::create(path, &why);
  if (!f) return false;
  f->out().write("new\n");
  return f->commit(&why);
}

TEST(replace_file, old_file_stays_until_commit) {
  failure why;
  test_dir t;
  t.write("UTILS", "old\r\n");
  t.chmod("UTILS", 0640);
  auto f = replace_file::create(t.at("UTILS"), &why);
  ASSERT_NE(f, nullptr);
  text_out& stream = f->out();  // held across the commit, as a writer holds it
  stream.write("new\n");
  stream.flush();
  EXPECT_EQ(t.read("UTILS"), "old\r\n");
  ASSERT_TRUE(f->commit(&why));
  EXPECT_EQ(t.read("UTILS"), "new\r\n");
  EXPECT_EQ(t.mode("UTILS"), 0640);
  // The stream outlives the commit detached: a late write fails and lands
  // nowhere, not in whatever file reuses the descriptor number.
  int reused = open(t.at("OTHER").c_str(), O_WRONLY | O_CREAT, 0644);
  stream.write("late\n");
  EXPECT_FALSE(stream.flush());
  close(reused);
  f.reset();
  EXPECT_EQ(t.read("UTILS"), "new\r\n");
  EXPECT_EQ(t.read("OTHER"), "");
  EXPECT_EQ(t.list(), "OTHER UTILS");
}

TEST(replace_file, new_file_gets_the_umask_mode) {
  failure why;
  test_dir t;
  mode_t old = umask(027);
  auto f = replace_file::create(t.at("NEW"), &why);
  umask(old);
  ASSERT_NE(f, nullptr);
  f->out().write("x\n");
  ASSERT_TRUE(f->commit(&why));
  EXPECT_EQ(t.read("NEW"), "x\r\n");
  EXPECT_EQ(t.mode("NEW"), 0640);
  EXPECT_EQ(t.list(), "NEW");
}

TEST(replace_file, uncommitted_file_leaves_nothing_behind) {
  failure why;
  test_dir t;
  t.write("KEEP", "old");
  for (const char* name : {"KEEP", "FRESH"}) {
    auto f = replace_file::create(t.at(name), &why);
    ASSERT_NE(f, nullptr) << name;
    f->out().write("half a listing\n");
  }
  EXPECT_EQ(t.list(), "KEEP");
  EXPECT_EQ(t.read("KEEP"), "old");
}

TEST(replace_file, refuses_what_cannot_be_written) {
  failure why;
  test_dir t;
  t.mkdir("DIR");
  t.mkdir("real");
  t.symlink("real", "LINKDIR");
  t.write("RO", "keep");
  t.chmod("RO", 0444);  // refused even for root
  t.symlink("RO", "LINKRO");
  t.write("NOTADIR", "");
  t.symlink("LOOP", "LOOP");
  t.symlink("missing/UTILS", "LINKMISSING");
  struct {
    const char* path;
  } cases[] = {{"DIR"},           {"DIR/"},         {"LINKDIR"}, {"RO"},
               {"LINKRO"},        {"missing/UTILS"}, {"NOTADIR/UTILS"},
               {"LOOP"},          {"LINKMISSING"}};
  for (const auto& c : cases) {
    EXPECT_EQ(replace_file::create(t.at(c.path), &why), nullptr) << c.path;
  }
  EXPECT_EQ(t.read("RO"), "keep");
  EXPECT_EQ(t.list(), "DIR LINKDIR LINKMISSING LINKRO LOOP NOTADIR RO real");
  EXPECT_EQ(t.list("DIR"), "");
  EXPECT_EQ(t.list("real"), "");
}

// The link stays as it was and the file it leads to is replaced, its
// temporary beside it; a dangling link gets the file it names.
TEST(replace_file, link_stays_and_its_target_is_replaced) {
  struct {
    const char* name;
    const char* link;  // where board/UTILS points
    bool absolute;     // `link` taken from the scratch directory's top
    const char* target;
    bool target_exists;
    const char* board;  // what board/ and area/ hold afterwards
    const char* area;
  } cases[] = {
      {"same directory", "OLD", false, "board/OLD", true, "HOP OLD UTILS", ""},
      {"other directory", "../area/OLD", false, "area/OLD", true, "HOP UTILS", "OLD"},
      {"absolute", "area/OLD", true, "area/OLD", true, "HOP UTILS", "OLD"},
      {"chain of links", "HOP", false, "area/OLD", true, "HOP UTILS", "OLD"},
      {"dangling", "../area/NEW", false, "area/NEW", false, "HOP UTILS", "NEW"},
  };
  for (const auto& c : cases) {
    test_dir t;
    t.mkdir("board");
    t.mkdir("area");
    std::string link = c.absolute ? t.at(c.link) : c.link;
    t.symlink(link, "board/UTILS");
    t.symlink("../area/OLD", "board/HOP");
    if (c.target_exists) {
      t.write(c.target, "old\r\n");
      t.chmod(c.target, 0640);
    }
    ASSERT_TRUE(replace_with_new(t.at("board/UTILS"))) << c.name;
    EXPECT_EQ(link_of(t.at("board/UTILS")), link) << c.name;
    EXPECT_EQ(t.read(c.target), "new\r\n") << c.name;
    if (c.target_exists) {
      EXPECT_EQ(t.mode(c.target), 0640) << c.name;
    }
    EXPECT_EQ(t.list("board"), c.board) << c.name;
    EXPECT_EQ(t.list("area"), c.area) << c.name;
  }
}

TEST(replace_file, keeps_owner_group_and_mode_as_root) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct {
    const char* name;
    int mode;
  } cases[] = {
      {"plain", 0640},
      // A change of owner clears these; the mode must come after it.
      {"set-user and set-group bits", 06750},
  };
  for (const auto& c : cases) {
    test_dir t;
    t.write("UTILS", "old\r\n");
    ASSERT_EQ(chown(t.at("UTILS").c_str(), 65534, 65534), 0) << c.name;
    t.chmod("UTILS", c.mode);
    ASSERT_TRUE(replace_with_new(t.at("UTILS"))) << c.name;
    struct stat st;
    ASSERT_EQ(stat(t.at("UTILS").c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_uid, 65534u) << c.name;
    EXPECT_EQ(st.st_gid, 65534u) << c.name;
    EXPECT_EQ(static_cast<int>(st.st_mode & 07777), c.mode) << c.name;
    EXPECT_EQ(t.read("UTILS"), "new\r\n") << c.name;
    EXPECT_EQ(t.list(), "UTILS") << c.name;
  }
}

// Root never follows a link that another user left in a directory anyone
// may write, as the kernel would not; its own links there it follows.
TEST(replace_file, strangers_link_in_a_shared_directory_is_refused) {
  failure why;
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  test_dir t;
  t.mkdir("shared");
  t.chmod("shared", 01777);
  t.write("secret", "keep");
  t.symlink("../secret", "shared/THEIRS");
  ASSERT_EQ(lchown(t.at("shared/THEIRS").c_str(), 65534, 65534), 0);
  t.symlink("../secret", "shared/OURS");
  EXPECT_EQ(replace_file::create(t.at("shared/THEIRS"), &why), nullptr);
  EXPECT_EQ(t.read("secret"), "keep");
  EXPECT_TRUE(replace_with_new(t.at("shared/OURS")));
  EXPECT_EQ(t.read("secret"), "new\r\n");
  EXPECT_EQ(t.list("shared"), "OURS THEIRS");
}

TEST(replace_file, failed_write_keeps_the_old_file) {
  failure why;
  test_dir t;
  t.write("UTILS", "old");
  auto f = replace_file::create(t.at("UTILS"), &why);
  ASSERT_NE(f, nullptr);
  // Swap the file's descriptor for /dev/full, as a full disk would behave.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int temp_fd = -1;
  for (int fd = 3; fd < 256; ++fd) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)).find("/.UTILS.") != std::string::npos)
      temp_fd = fd;
  }
  ASSERT_GE(temp_fd, 0);
  ASSERT_EQ(dup2(full, temp_fd), temp_fd);
  close(full);
  f->out().write("new\n");
  EXPECT_FALSE(f->commit(&why));
  EXPECT_EQ(t.read("UTILS"), "old");
  EXPECT_EQ(t.list(), "UTILS");
}

TEST(replace_file, signal_removes_the_temporary_file) {
  failure why;
  test_dir t;
  t.write("UTILS", "old");
  EXPECT_EXIT(
      {
        install_cleanup_handlers();
        auto f = replace_file::create(t.at("UTILS"), &why);
        if (!f) _exit(3);
        f->out().write("partial\n");
        f->out().flush();
        raise(SIGTERM);
        _exit(4);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(t.list(), "UTILS");
  EXPECT_EQ(t.read("UTILS"), "old");
}

}  // namespace
