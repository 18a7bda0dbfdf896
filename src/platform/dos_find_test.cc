// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "support/crafted_image.h"
#include "support/privilege.h"
#include "support/search_report.h"
#include "support/test_dir.h"
#include "support/time_zone.h"

namespace {

size_t open_fds() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(dos_find, reports_entries_in_readdir_order_then_no_more_files) {
  search_context ctx;
  test_dir t;
  for (const char* name : {"zeta.zip", "alpha.txt", "MIXED.Doc", "b", "ccc.tar.gz", "x1"})
    t.write(name, "");
  std::string want;
  for (const auto& n : t.readdir_order()) want += (want.empty() ? "" : " ") + n + "=20";

  int err = 0;
  EXPECT_EQ(search(ctx, t.at("*.*"), 0, &err), want);
  EXPECT_EQ(err, ENMFILE);
}

// The directory a search reads stays open in its context's index, one at
// a time however many searches are abandoned, and goes with the context.
TEST(dos_find, abandoned_search_releases_its_directory) {
  test_dir t;
  t.write("a", "");
  t.write("b", "");
  t.write("sub/c", "");
  size_t before = open_fds();
  {
    search_context ctx;
    for (const char* path : {"*", "sub/*", "*"}) {
      ffblk blk;
      ASSERT_EQ(findfirst(ctx, t.at(path), &blk, 0), 0) << path;
      EXPECT_EQ(open_fds(), before + 1) << path;
    }
  }
  EXPECT_EQ(open_fds(), before);
}

TEST(dos_find, unsearchable_directory_is_no_end_of_search) {
  search_context ctx;
  test_dir t;
  t.write("file", "");
  t.mkdir("empty");
  struct {
    const char* path;
    int want_errno;
  } cases[] = {
      {"missing/*.*", ENOENT},     {"missing/FOO.ZIP", ENOENT}, {"file/*.*", ENOTDIR},
      {"file/FOO.ZIP", ENOTDIR},   {"empty/*.*", ENMFILE},      {"empty/FOO.ZIP", ENMFILE},
      {"empty/", ENMFILE},
  };
  for (const auto& c : cases) {
    ffblk blk;
    EXPECT_EQ(findfirst(ctx, t.at(c.path), &blk, FA_DIREC), -1) << c.path;
    EXPECT_EQ(errno_of(blk.ff_failure), c.want_errno) << c.path;
    EXPECT_EQ(blk.ff_reserved, nullptr) << c.path;
  }
}

// A directory the user may not read cannot be searched; one the user may
// read but not search lists its names, and a literal name it lists but
// that cannot be reached is no "no more files" either, where a wildcard
// passes over what it cannot reach.  Root reads any directory, so as root
// each search runs in a child dropped to nobody; its exit code is the
// errno of the failure that ended the search (200: it found something).
TEST(dos_find, unreadable_directory_cannot_be_searched) {
  search_context ctx;
  test_dir t;
  t.open_to_all();
  t.mkdir("locked");
  t.chmod("locked", 0);
  t.write("listed/FOO.ZIP", "");
  t.chmod("listed", 0444);
  const struct {
    const char* path;
    int want_errno;
  } cases[] = {
      {"locked/*.*", EACCES},
      {"locked/FOO.ZIP", EACCES},
      {"listed/FOO.ZIP", EACCES},
      {"listed/foo.zip", EACCES},
      {"listed/*.*", ENMFILE},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          if (!drop_root_in_child()) _exit(201);
          ffblk blk;
          _exit(findfirst(ctx, t.at(c.path), &blk, 0) == -1 ? errno_of(blk.ff_failure) : 200);
        },
        testing::ExitedWithCode(c.want_errno), "")
        << c.path;
  }
  t.chmod("listed", 0755);
}

TEST(dos_find, attributes_decide_what_is_reported) {
  search_context ctx;
  test_dir t;
  t.mkdir("dir");
  t.mkdir(".dotdir");
  t.write(".dotfile", "");
  t.write("plain.txt", "");
  t.write("ro.txt", "");
  t.chmod("ro.txt", 0444);
  t.write("nowrite.txt", "");
  t.chmod("nowrite.txt", 0555);  // executable, still no write bit
  t.write("ownerw.txt", "");
  t.chmod("ownerw.txt", 0200);
  t.symlink("dir", "dirlink");
  t.symlink("plain.txt", "filelink");
  t.symlink("nowhere", "broken");
  ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0644), 0);
  t.mkdir("rodir");
  t.chmod("rodir", 0555);

  struct {
    int attrib;
    int required;  // must-match attributes
    const char* want;
  } cases[] = {
      {0, 0, "filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 ro.txt=21"},
      {FA_DIREC, 0,
       "dir=10 dirlink=10 filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 "
       "ro.txt=21 rodir=10"},
      {FA_HIDDEN, 0, ".dotfile=22 filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 ro.txt=21"},
      {FA_HIDDEN | FA_DIREC, 0,
       "..=12 .=12 .dotdir=12 .dotfile=22 dir=10 dirlink=10 filelink=20 nowrite.txt=21 "
       "ownerw.txt=20 plain.txt=20 ro.txt=21 rodir=10"},
      {FA_SYSTEM, 0,
       "broken=04 fifo=04 filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 ro.txt=21"},
      // Must-match attributes narrow what the others let through; a link
      // to a directory is one, a link to a file or nowhere is not.
      {FA_DIREC, FA_DIREC, "dir=10 dirlink=10 rodir=10"},
      {FA_HIDDEN | FA_DIREC, FA_DIREC, "..=12 .=12 .dotdir=12 dir=10 dirlink=10 rodir=10"},
      {FA_SYSTEM | FA_DIREC, FA_DIREC, "dir=10 dirlink=10 rodir=10"},
      {FA_HIDDEN | FA_DIREC, FA_DIREC | FA_HIDDEN, "..=12 .=12 .dotdir=12"},
      {FA_DIREC, FA_RDONLY, "nowrite.txt=21 ro.txt=21"},
      {0, FA_DIREC, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search_sorted(ctx, t.at("*.*"), c.attrib, nullptr, c.required), c.want)
        << c.attrib << " required " << c.required;
  }
  // A literal name goes through the same filters.
  struct {
    const char* name;
    int attrib;
    int required;
    const char* want;
  } literal[] = {
      {"dirlink", 0, 0, ""},
      {"DIRLINK", FA_DIREC, 0, "dirlink=10"},
      {"DIRLINK", FA_DIREC, FA_DIREC, "dirlink=10"},
      {"PLAIN.TXT", FA_DIREC, FA_DIREC, ""},
      {"ro.txt", 0, FA_RDONLY, "ro.txt=21"},
      {"fifo", 0, 0, ""},
      {".dotfile", 0, 0, ""},
  };
  for (const auto& c : literal) {
    EXPECT_EQ(search_sorted(ctx, t.at(c.name), c.attrib, nullptr, c.required), c.want)
        << c.name << " " << c.attrib << " required " << c.required;
  }
}

// A search for names alone reports what the full search does, the size
// and identity left 0, except that a literal file's read-only bit goes
// unread unless it is asked for; links and what is neither file nor
// directory are still looked at.  In a directory that lists its names but
// cannot be searched, a directory's name is not taken on the directory's
// word, a literal file's is.
TEST(dos_find, names_only_search_reports_the_same_entries) {
  search_context ctx;
  test_dir t;
  t.open_to_all();
  t.mkdir("cd/dir");
  t.mkdir("cd/.dotdir");
  t.write("cd/plain.txt", "12345");
  t.write("cd/ro.txt", "");
  t.chmod("cd/ro.txt", 0444);
  t.symlink("dir", "cd/dirlink");
  t.symlink("nowhere", "cd/broken");
  ASSERT_EQ(mkfifo(t.at("cd/fifo").c_str(), 0644), 0);
  t.mkdir("shut/sub");
  t.write("shut/FILES.BBS", "");
  t.chmod("shut", 0444);
  // Every entry as "name=attrib" sorted, a "+" after a link, a "#" after
  // one with a size or an identity.
  auto names = [&](const std::string& path, int attrib, int required) {
    std::set<std::string> got;
    ffblk blk;
    for (int done = findfirst(ctx, t.at(path), &blk, attrib, required, true); done == 0;
         done = findnext(&blk)) {
      char a[8];
      snprintf(a, sizeof a, "=%02x", blk.ff_attrib);
      got.insert(blk.ff_name + a + (blk.ff_link ? "+" : "") +
                 (blk.ff_fsize || blk.ff_ino ? "#" : ""));
    }
    std::string s;
    for (const std::string& n : got) s += (s.empty() ? "" : " ") + n;
    return s;
  };
  const struct {
    const char* path;
    int attrib;
    int required;
    const char* want;
  } cases[] = {
      {"cd/*.*", FA_DIREC, FA_DIREC, "dir=10 dirlink=10+#"},
      {"cd/*.*", FA_HIDDEN | FA_DIREC, FA_DIREC, "..=12 .=12 .dotdir=12 dir=10 dirlink=10+#"},
      {"cd/*.*", FA_SYSTEM | FA_DIREC, 0,
       "broken=04+# dir=10 dirlink=10+# fifo=04# plain.txt=20# ro.txt=21#"},
      {"cd/PLAIN.TXT", FA_DIREC, 0, "plain.txt=20"},
      {"cd/RO.TXT", FA_DIREC, 0, "ro.txt=20"},
      {"cd/RO.TXT", 0, FA_RDONLY, "ro.txt=21#"},
      {"cd/DIR", FA_DIREC, 0, "dir=10"},
      {"cd/DIRLINK", FA_DIREC, 0, "dirlink=10+#"},
      {"cd/FIFO", FA_DIREC, 0, ""},
      {"cd/BROKEN", FA_DIREC, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(c.path, c.attrib, c.required), c.want) << c.path << " " << c.attrib;
  const struct {
    const char* path;
    int want;  // the exit code: 200 found, 1 not
  } shut[] = {
      {"shut/*.*", 1},
      {"shut/FILES.BBS", 200},
  };
  for (const auto& c : shut) {
    EXPECT_EXIT(
        {
          if (!drop_root_in_child()) _exit(201);
          ffblk blk;
          _exit(findfirst(ctx, t.at(c.path), &blk, FA_DIREC, 0, true) == 0 ? 200 : 1);
        },
        testing::ExitedWithCode(c.want), "")
        << c.path;
  }
  t.chmod("shut", 0755);
}

TEST(dos_find, wildcard_search_reports_the_names_on_disk) {
  search_context ctx;
  test_dir t;
  for (const char* name : {"a.zip", "B.ZIP", "c.Zip", "d.zipx", "e.txt"}) t.write(name, "");
  EXPECT_EQ(search_sorted(ctx, t.at("*.ZIP"), 0), "B.ZIP=20 a.zip=20 c.Zip=20");
}

TEST(dos_find, literal_name_found_ignoring_case) {
  search_context ctx;
  test_dir t;
  t.write("one/foo.zip", "12345");
  t.write("both/foo.zip", "");
  t.write("both/FOO.ZIP", "");
  t.write("both/Foo.Zip", "");
  t.mkdir("one/dir.zip");

  ffblk blk;
  ASSERT_EQ(findfirst(ctx, t.at("one/FOO.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_name, "foo.zip");
  EXPECT_EQ(blk.ff_fsize, 5);
  EXPECT_EQ(findnext(&blk), -1);
  EXPECT_EQ(errno_of(blk.ff_failure), ENMFILE);

  // The exact spelling comes first; the others follow in readdir order.
  std::string others;
  for (const auto& n : t.readdir_order("both"))
    if (n != "FOO.ZIP") others += " " + n + "=20";
  EXPECT_EQ(search(ctx, t.at("both/FOO.ZIP"), 0), "FOO.ZIP=20" + others);

  int err = 0;
  EXPECT_EQ(search(ctx, t.at("one/BAR.ZIP"), 0, &err), "");
  EXPECT_EQ(err, ENMFILE);
  EXPECT_EQ(search(ctx, t.at("one/DIR.ZIP"), 0, &err), "");
  EXPECT_EQ(err, ENMFILE);
}

TEST(dos_find, literal_lookup_sees_the_directory_change) {
  search_context ctx;
  test_dir t;
  t.write("cd/foo.zip", "1");
  t.write("other/x", "");
  ffblk blk;
  ASSERT_EQ(findfirst(ctx, t.at("cd/FOO.ZIP"), &blk, 0), 0);
  t.write("cd/bar.zip", "22");
  ASSERT_EQ(findfirst(ctx, t.at("cd/BAR.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_name, "bar.zip");
  std::filesystem::rename(t.at("cd/foo.zip"), t.at("cd/Foo.zip"));
  ASSERT_EQ(findfirst(ctx, t.at("cd/FOO.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_name, "Foo.zip");
  // Another directory in between replaces the cached one.
  EXPECT_EQ(findfirst(ctx, t.at("other/X"), &blk, 0), 0);
  EXPECT_EQ(findfirst(ctx, t.at("cd/bar.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_fsize, 2);
}

// A directory that could not be read again when a search found it
// changed is read once more by the next search, once it is back.
TEST(dos_find, directory_that_failed_to_read_is_read_again) {
  search_context ctx;
  test_dir t;
  t.write("cd/A.TXT", "");
  int end = 0;
  EXPECT_EQ(search(ctx, t.at("cd/A.TXT"), 0, &end), "A.TXT=20");
  std::filesystem::remove_all(t.at("cd"));
  EXPECT_EQ(search(ctx, t.at("cd/A.TXT"), 0, &end), "");
  EXPECT_EQ(end, ENOENT);
  t.write("cd/A.TXT", "");
  EXPECT_EQ(search(ctx, t.at("cd/A.TXT"), 0, &end), "A.TXT=20");
  EXPECT_EQ(search(ctx, t.at("cd/*.*"), 0, &end), "A.TXT=20");
}

// A wildcard search right after lookups in the same directory takes its
// names from the lookups' index, and must report what a fresh read would:
// the same entries in readdir order, and the directory as it is after a
// change.
TEST(dos_find, wildcard_search_after_lookups_sees_the_directory_as_it_is) {
  search_context ctx;
  test_dir t;
  t.mkdir("sub");
  t.mkdir("sub2");
  t.symlink("sub", "link");
  t.write("a.txt", "");
  t.write("B.TXT", "");
  const std::set<std::string> dirs = {"sub", "sub2", "link", "new"};
  auto wanted = [&](bool want_dirs) {
    std::string want;
    for (const auto& n : t.readdir_order())
      if (dirs.count(n) == (want_dirs ? 1u : 0u)) want += (want.empty() ? "" : " ") + n + (want_dirs ? "=10" : "=20");
    return want;
  };
  ffblk blk;
  ASSERT_EQ(findfirst(ctx, t.at("A.TXT"), &blk, 0), 0);  // the index now holds the directory
  size_t before = open_fds();
  {
    ffblk held;
    ASSERT_EQ(findfirst(ctx, t.at("*.*"), &held, FA_DIREC, FA_DIREC), 0);
    EXPECT_EQ(open_fds(), before) << "no second read of the directory";
  }
  int err = 0;
  EXPECT_EQ(search(ctx, t.at("*.*"), FA_DIREC, &err, FA_DIREC), wanted(true)) << "after a lookup";
  EXPECT_EQ(err, ENMFILE) << "after a lookup";
  EXPECT_EQ(search(ctx, t.at("*.TXT"), 0), wanted(false)) << "after a lookup";

  std::filesystem::remove(t.at("a.txt"));
  t.mkdir("new");
  t.write("c.txt", "");
  EXPECT_EQ(search(ctx, t.at("*.*"), FA_DIREC, nullptr, FA_DIREC), wanted(true)) << "after a change";
  EXPECT_EQ(search(ctx, t.at("*.TXT"), 0), wanted(false)) << "after a change";
}

TEST(dos_find, reports_modification_date_and_true_size) {
  search_context ctx;
  use_utc();
  test_dir t;
  t.write("dated.txt", "abc");
  t.touch("dated.txt", 1996, 7, 14, 9, 30, 17);
  int fd = open(t.at("huge.iso").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const int64_t five_gib = int64_t{5} << 30;
  ASSERT_EQ(ftruncate(fd, five_gib), 0);  // sparse: no disk space used
  close(fd);

  ffblk blk;
  ASSERT_EQ(findfirst(ctx, t.at("DATED.TXT"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_fdate, (16 << 9) | (7 << 5) | 14);
  EXPECT_EQ(blk.ff_ftime, (9 << 11) | (30 << 5) | 8);
  EXPECT_EQ(blk.ff_fsize, 3);
  ASSERT_EQ(findfirst(ctx, t.at("*.ISO"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_fsize, five_gib);
}

// The identity of an entry is that of what it leads to: a link to a
// directory above shows that directory's, so that a walk can tell a loop.
TEST(dos_find, identity_is_that_of_the_link_target) {
  search_context ctx;
  test_dir t;
  t.mkdir("a/b");
  t.write("a/file.txt", "x");
  t.symlink("../..", "a/b/up");
  t.symlink("../file.txt", "a/b/filelink");
  struct {
    const char* path;
    const char* other;
    bool same;
  } cases[] = {
      {"a/b/up", ".", true},
      {"a/b/up", "a/.", false},
      {"a/b/filelink", "a/file.txt", true},
      {"a/b", "a/b/.", true},
      {"a/b", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_NE(identity(ctx, t.at(c.path)), "none") << c.path;
    EXPECT_EQ(identity(ctx, t.at(c.path)) == identity(ctx, t.at(c.other)), c.same)
        << c.path << " / " << c.other;
  }
}

}  // namespace

namespace {

// With the disc's root set, a path runs into an image file only when the
// image lies on the disc, its links resolved: one reached through a link
// off the disc is never opened.
TEST(dos_find, no_image_is_opened_through_a_link_off_the_disc) {
  test_dir t;
  crafted_image img(20);
  img.directory(crafted_image::root_lsn, crafted_image::root_lsn, {{"A.ZIP;1", 19, 5}});
  t.write("cd/IN.ISO", img.bytes);
  t.write("host/HOST.ISO", img.bytes);
  t.symlink("IN.ISO", "cd/ALSO.ISO");
  t.symlink("../host/HOST.ISO", "cd/AWAY.ISO");
  const struct {
    const char* name;
    const char* path;
    const char* found;  // "" when the search fails
  } cases[] = {
      {"an image on the disc", "cd/IN.ISO/*.*", "A.ZIP"},
      {"a link to an image on the disc", "cd/ALSO.ISO/*.*", "A.ZIP"},
      {"a link to an image off the disc", "cd/AWAY.ISO/*.*", ""},
  };
  for (const auto& c : cases) {
    search_context ctx;
    ctx.root().set(t.at("cd"));
    ffblk blk;
    int done = findfirst(ctx, t.at(c.path), &blk, 0);
    if (*c.found) {
      ASSERT_EQ(done, 0) << c.name << ": " << blk.ff_failure.why();
      EXPECT_EQ(blk.ff_name, c.found) << c.name;
    } else {
      EXPECT_EQ(done, -1) << c.name;
      EXPECT_EQ(blk.ff_failure.why(), "it lies outside the disc") << c.name;
    }
  }
}

}  // namespace
