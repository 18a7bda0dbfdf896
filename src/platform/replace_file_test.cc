#include "platform/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/test_dir.h"

namespace {

TEST(replace_file, old_file_stays_until_commit) {
  test_dir t;
  t.write("UTILS", "old\r\n");
  t.chmod("UTILS", 0640);
  auto f = replace_file::create(t.at("UTILS"));
  ASSERT_NE(f, nullptr);
  f->out().write("new\n");
  f->out().flush();
  EXPECT_EQ(t.read("UTILS"), "old\r\n");
  ASSERT_TRUE(f->commit());
  EXPECT_EQ(t.read("UTILS"), "new\r\n");
  EXPECT_EQ(t.mode("UTILS"), 0640);
  f.reset();
  EXPECT_EQ(t.list(), "UTILS");
}

TEST(replace_file, new_file_gets_the_umask_mode) {
  test_dir t;
  mode_t old = umask(027);
  auto f = replace_file::create(t.at("NEW"));
  umask(old);
  ASSERT_NE(f, nullptr);
  f->out().write("x\n");
  ASSERT_TRUE(f->commit());
  EXPECT_EQ(t.read("NEW"), "x\r\n");
  EXPECT_EQ(t.mode("NEW"), 0640);
  EXPECT_EQ(t.list(), "NEW");
}

TEST(replace_file, uncommitted_file_leaves_nothing_behind) {
  test_dir t;
  t.write("KEEP", "old");
  for (const char* name : {"KEEP", "FRESH"}) {
    auto f = replace_file::create(t.at(name));
    ASSERT_NE(f, nullptr) << name;
    f->out().write("half a listing\n");
  }
  EXPECT_EQ(t.list(), "KEEP");
  EXPECT_EQ(t.read("KEEP"), "old");
}

TEST(replace_file, refuses_what_cannot_be_written) {
  test_dir t;
  t.mkdir("DIR");
  t.mkdir("real");
  t.symlink("real", "LINKDIR");
  t.write("RO", "keep");
  t.chmod("RO", 0444);  // refused even for root
  t.write("NOTADIR", "");
  struct {
    const char* path;
  } cases[] = {{"DIR"}, {"DIR/"}, {"LINKDIR"}, {"RO"}, {"missing/UTILS"}, {"NOTADIR/UTILS"}};
  for (const auto& c : cases) {
    EXPECT_EQ(replace_file::create(t.at(c.path)), nullptr) << c.path;
  }
  EXPECT_EQ(t.read("RO"), "keep");
  EXPECT_EQ(t.list(), "DIR LINKDIR NOTADIR RO real");
  EXPECT_EQ(t.list("DIR"), "");
}

TEST(replace_file, failed_write_keeps_the_old_file) {
  test_dir t;
  t.write("UTILS", "old");
  auto f = replace_file::create(t.at("UTILS"));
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
  EXPECT_FALSE(f->commit());
  EXPECT_EQ(t.read("UTILS"), "old");
  EXPECT_EQ(t.list(), "UTILS");
}

TEST(replace_file, signal_removes_the_temporary_file) {
  test_dir t;
  t.write("UTILS", "old");
  EXPECT_EXIT(
      {
        install_cleanup_handlers();
        auto f = replace_file::create(t.at("UTILS"));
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
