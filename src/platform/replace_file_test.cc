// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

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

// The mode, owner and group come out as kept whatever part of them the
// creation already gave, the directory's facts taken anew for each
// directory one context meets: a listing directory that is set-group-ID,
// one that is not, and one whose default ACL sets a new file's mode.
TEST(replace_file, one_context_keeps_every_attribute_in_every_directory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct {
    const char* name;
    const char* dir;
    bool exists;
    int mode;  // of the old file; the wanted one for a new file
    gid_t gid;
  } cases[] = {
      {"bits the umask takes away", "plain", true, 0666, 0},
      {"a group not the process's", "plain", true, 0640, 65534},
      {"set-group-ID directory, the directory's group", "sgid", true, 0640, 65534},
      {"set-group-ID directory, another group", "sgid", true, 0640, 0},
      {"new in a set-group-ID directory", "sgid", false, 0644, 65534},
      {"new under a default ACL", "acl", false, 0644, 0},
      {"replaced under a default ACL", "acl", true, 0644, 0},
  };
  test_dir t;
  for (const char* dir : {"plain", "sgid", "acl"}) t.mkdir(dir);
  ASSERT_EQ(chown(t.at("sgid").c_str(), 0, 65534), 0);
  t.chmod("sgid", 02755);
  // user::rw- group::--- other::---: a file made there gets 0600, not the umask's mode.
  const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                               4, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  bool with_acl = setxattr(t.at("acl").c_str(), "system.posix_acl_default", acl, sizeof acl, 0) == 0;
  mode_t old_mask = umask(022);
  replace_context context;
  umask(old_mask);
  for (const auto& c : cases) {
    if (!with_acl && std::string(c.dir) == "acl") continue;
    std::string listing = std::string(c.dir) + "/UTILS";
    if (c.exists) {
      t.write(listing, "old\r\n");
      ASSERT_EQ(chown(t.at(listing).c_str(), 0, c.gid), 0) << c.name;
      t.chmod(listing, c.mode);
    }
    failure why;
    auto f = replace_file::create(t.at(listing), context, &why);
    ASSERT_NE(f, nullptr) << c.name;
    f->out().write("new\n");
    ASSERT_TRUE(f->commit(&why)) << c.name;
    struct stat st;
    ASSERT_EQ(stat(t.at(listing).c_str(), &st), 0) << c.name;
    EXPECT_EQ(static_cast<int>(st.st_mode & 07777), c.mode) << c.name;
    EXPECT_EQ(st.st_uid, 0u) << c.name;
    EXPECT_EQ(st.st_gid, c.gid) << c.name;
    EXPECT_EQ(t.list(c.dir), "UTILS") << c.name;
    ASSERT_EQ(unlink(t.at(listing).c_str()), 0) << c.name;
  }
}

// A listing name the directory did not hold when the context read it is
// taken for new; what comes there before the commit is dealt with then, as
// create() deals with it: a plain file keeps its mode and is replaced,
// anything create() refuses or follows is left alone and the commit fails.
TEST(replace_file, what_comes_to_a_new_name_before_the_commit_is_respected) {
  struct {
    const char* name;
    const char* comes;  // "", "file", "read-only", "link" or "directory"
    bool committed;
    const char* listing;  // what board/UTILS holds afterwards ("" for a directory)
    int mode;
  } cases[] = {
      {"nothing", "", true, "new\r\n", 0644},
      {"a file", "file", true, "new\r\n", 0640},
      {"a read-only file", "read-only", false, "old", 0444},
      {"a link", "link", false, "old", 0640},
      {"a directory", "directory", false, "", 0755},
  };
  for (const auto& c : cases) {
    test_dir t;
    t.mkdir("board");
    t.mkdir("area");
    t.write("area/OLD", "old");
    t.chmod("area/OLD", 0640);
    mode_t old_mask = umask(022);
    replace_context context;
    umask(old_mask);
    failure why;
    auto f = replace_file::create(t.at("board/UTILS"), context, &why);
    ASSERT_NE(f, nullptr) << c.name;
    std::string comes = c.comes;
    if (comes == "file" || comes == "read-only") {
      t.write("board/UTILS", "old");
      t.chmod("board/UTILS", comes == "file" ? 0640 : 0444);
    } else if (comes == "link") {
      t.symlink("../area/OLD", "board/UTILS");
    } else if (comes == "directory") {
      t.mkdir("board/UTILS");
      t.chmod("board/UTILS", 0755);
    }
    f->out().write("new\n");
    EXPECT_EQ(f->commit(&why), c.committed) << c.name;
    f.reset();
    EXPECT_EQ(t.list("board"), "UTILS") << c.name;
    if (comes != "directory") {
      EXPECT_EQ(t.read("board/UTILS"), c.listing) << c.name;
    }
    EXPECT_EQ(t.mode("board/UTILS"), c.mode) << c.name;
    EXPECT_EQ(t.read("area/OLD"), "old") << c.name;
    if (comes == "link") {
      EXPECT_EQ(link_of(t.at("board/UTILS")), "../area/OLD") << c.name;
    }
  }
}

// A rerun replaces many listings through one context, and some names
// among them are new: each old listing keeps its mode, however many came
// before it, and each new one gets the umask's, as does one that came to
// the directory after the context read it.
TEST(replace_file, a_rerun_keeps_each_old_listing_and_makes_the_new_ones) {
  test_dir t;
  t.mkdir("board");
  std::vector<std::string> names;
  for (int i = 0; i < 80; ++i) names.push_back("BBS" + std::to_string(1000 + i));
  auto is_new = [](int i) { return i == 45 || i == 59 || i == 78; };  // 45 after a long run of old ones
  for (int i = 0; i < 80; ++i) {
    if (is_new(i)) continue;
    t.write("board/" + names[i], "old");
    t.chmod("board/" + names[i], 0640);
  }
  mode_t old_mask = umask(022);
  replace_context context;
  umask(old_mask);
  for (int i = 0; i < 80; ++i) {
    if (i == 50) {  // came after the names were read
      t.write("board/" + names[59], "old");
      t.chmod("board/" + names[59], 0600);
    }
    failure why;
    auto f = replace_file::create(t.at("board/" + names[i]), context, &why);
    ASSERT_NE(f, nullptr) << names[i];
    f->out().write("new\n");
    ASSERT_TRUE(f->commit(&why)) << names[i];
    EXPECT_EQ(t.read("board/" + names[i]), "new\r\n") << names[i];
    int mode = i == 59 ? 0600 : is_new(i) ? 0644 : 0640;
    EXPECT_EQ(t.mode("board/" + names[i]), mode) << names[i];
  }
  EXPECT_EQ(t.list("board").size(), 80 * 8 - 1) << t.list("board");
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

// Two files open at once, as a run keeps its master list open beside each
// listing: the first one closed leaves the second's note, so a signal
// then still removes the second's temporary file.
TEST(replace_file, signal_removes_the_temporary_of_the_file_still_open) {
  failure why;
  test_dir t;
  t.write("FIRST", "old");
  t.write("SECOND", "old");
  EXPECT_EXIT(
      {
        install_cleanup_handlers();
        auto first = replace_file::create(t.at("FIRST"), &why);
        auto second = replace_file::create(t.at("SECOND"), &why);
        if (!first || !second) _exit(3);
        second->out().write("partial\n");
        second->out().flush();
        first.reset();
        raise(SIGTERM);
        _exit(4);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(t.list(), "FIRST SECOND");
  EXPECT_EQ(t.read("SECOND"), "old");
}

// A signal ignored when the program starts, as nohup leaves SIGHUP, stays
// ignored: the run goes on through it and its listing is written.
TEST(replace_file, signal_ignored_at_start_stays_ignored) {
  failure why;
  test_dir t;
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        install_cleanup_handlers();
        auto f = replace_file::create(t.at("UTILS"), &why);
        if (!f) _exit(3);
        f->out().write("new\n");
        raise(SIGHUP);
        struct sigaction now;
        if (sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) _exit(4);
        _exit(f->commit(&why) ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(t.read("UTILS"), "new\r\n");
}

// The signal handler keeps a note of a fixed number of files at once; one
// more is refused with its reason, and a note given back serves again.
TEST(replace_file, files_open_at_once_are_bounded) {
  failure why;
  test_dir t;
  std::vector<std::unique_ptr<replace_file>> open;
  for (int i = 0; i < 8; ++i) {
    open.push_back(replace_file::create(t.at("F" + std::to_string(i)), &why));
    ASSERT_NE(open.back(), nullptr) << i;
  }
  EXPECT_EQ(replace_file::create(t.at("MORE"), &why), nullptr);
  EXPECT_EQ(why.why(), "Too many open files");
  open[3].reset();
  EXPECT_NE(replace_file::create(t.at("MORE"), &why), nullptr);
}

// A new file that holds the old one's bytes leaves the old one as it was,
// its inode and time too; any other content replaces it, also when it is
// just as long, when the old file changed after create() looked at it, and
// when the new file outgrew the stream's buffer before the commit.
TEST(replace_file, same_bytes_keep_the_old_file) {
  const std::string line(99, 'x');  // a line of 101 bytes once written
  std::string big, big_dos;         // written and as the file holds it
  for (int i = 0; i < 1000; ++i) big += line + "\n", big_dos += line + "\r\n";
  std::string big_other = big_dos;
  big_other[big_other.size() - 3] = 'y';
  std::string huge, huge_dos;  // more than is ever held back
  for (int i = 0; i < 12000; ++i) huge += line + "\n", huge_dos += line + "\r\n";
  std::string huge_other = huge_dos;
  huge_other[huge_other.size() - 3] = 'y';
  const struct {
    const char* name;
    std::string old;    // the file's bytes before
    std::string text;   // written to the new file
    const char* later;  // the old file's bytes from after create() on, if it changes
    bool kept;
  } cases[] = {
      {"same bytes", "new\r\n", "new\n", nullptr, true},
      {"same size, other bytes", "NEW\r\n", "new\n", nullptr, false},
      {"a byte longer", "new\r\n\r", "new\n", nullptr, false},
      {"a byte shorter", "new\r", "new\n", nullptr, false},
      {"empty", "", "new\n", nullptr, false},
      {"both empty", "", "", nullptr, true},
      {"old grown after create", "new\r\n", "new\n", "new\r\nmore", false},
      {"old changed after create", "new\r\n", "new\n", "NEW\r\n", false},
      {"past the buffer, same bytes", big_dos, big, nullptr, true},
      {"past the buffer, its last line other", big_other, big, nullptr, false},
      {"held back, then grown past the old", big_dos, big + "one more\n", nullptr, false},
      {"past what is held back, same bytes", huge_dos, huge, nullptr, true},
      {"past what is held back, its last line other", huge_other, huge, nullptr, false},
  };
  for (const auto& c : cases) {
    test_dir t;
    t.write("UTILS", c.old);
    t.touch("UTILS", 2001, 3, 2);
    struct stat before, after;
    ASSERT_EQ(stat(t.at("UTILS").c_str(), &before), 0) << c.name;
    failure why;
    replace_context context;
    auto f = replace_file::create(t.at("UTILS"), context, &why);
    ASSERT_NE(f, nullptr) << c.name;
    if (c.later) {
      t.write("UTILS", c.later);  // in place: the inode stays
      t.touch("UTILS", 2001, 3, 2);
    }
    f->out().write(c.text);
    ASSERT_TRUE(f->commit(&why)) << c.name;
    EXPECT_EQ(f->unchanged(), c.kept) << c.name;
    ASSERT_EQ(stat(t.at("UTILS").c_str(), &after), 0) << c.name;
    std::string want;  // the text with CR LF line ends
    for (char ch : c.text) want += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_TRUE(t.read("UTILS") == want) << c.name;
    EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.name;
    EXPECT_EQ(after.st_mtime == before.st_mtime, c.kept) << c.name;
    EXPECT_EQ(t.list(), "UTILS") << c.name;
  }
}

}  // namespace
