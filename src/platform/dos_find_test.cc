#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "test_dir.h"

namespace {

// Every entry a search reports, as "name=attrib" in the order found; the
// errno that ended it goes into `end_errno`.
std::vector<std::string> search(const std::string& path, int attrib, int* end_errno = nullptr) {
  std::vector<std::string> found;
  ffblk blk;
  for (int done = findfirst(path, &blk, attrib); done == 0; done = findnext(&blk)) {
    char hex[8];
    snprintf(hex, sizeof hex, "=%02x", blk.ff_attrib);
    found.push_back(blk.ff_name + hex);
  }
  if (end_errno) *end_errno = errno;
  EXPECT_EQ(blk.ff_reserved, nullptr) << path;
  return found;
}

std::string joined(std::vector<std::string> v, bool sort) {
  if (sort) std::sort(v.begin(), v.end());
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

std::vector<std::string> readdir_names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  return names;
}

size_t open_fds() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

void use_utc() {
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST(dos_find, reports_entries_in_readdir_order_then_no_more_files) {
  test_dir t;
  for (const char* name : {"zeta.zip", "alpha.txt", "MIXED.Doc", "b", "ccc.tar.gz", "x1"})
    t.write(name, "");
  std::vector<std::string> want;
  for (const auto& n : readdir_names(t.path())) want.push_back(n + "=20");

  int err = 0;
  EXPECT_EQ(joined(search(t.at("*.*"), 0, &err), false), joined(want, false));
  EXPECT_EQ(err, ENMFILE);
}

TEST(dos_find, abandoned_search_releases_its_directory) {
  test_dir t;
  t.write("a", "");
  t.write("b", "");
  size_t before = open_fds();
  {
    ffblk blk;
    ASSERT_EQ(findfirst(t.at("*"), &blk, 0), 0);
    EXPECT_EQ(open_fds(), before + 1);
  }
  EXPECT_EQ(open_fds(), before);
}

TEST(dos_find, unsearchable_directory_is_no_end_of_search) {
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
    errno = 0;
    EXPECT_EQ(findfirst(t.at(c.path), &blk, FA_DIREC), -1) << c.path;
    EXPECT_EQ(errno, c.want_errno) << c.path;
    EXPECT_EQ(blk.ff_reserved, nullptr) << c.path;
  }
  if (geteuid() != 0) {  // root reads any directory
    t.mkdir("locked");
    t.chmod("locked", 0);
    for (const char* path : {"locked/*.*", "locked/FOO.ZIP"}) {
      ffblk blk;
      EXPECT_EQ(findfirst(t.at(path), &blk, 0), -1) << path;
      EXPECT_EQ(errno, EACCES) << path;
    }
  }
}

TEST(dos_find, attributes_decide_what_is_reported) {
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
    const char* want;
  } cases[] = {
      {0, "filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 ro.txt=21"},
      {FA_DIREC,
       "dir=10 dirlink=10 filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 "
       "ro.txt=21 rodir=10"},
      {FA_HIDDEN, ".dotfile=22 filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 ro.txt=21"},
      {FA_HIDDEN | FA_DIREC,
       "..=12 .=12 .dotdir=12 .dotfile=22 dir=10 dirlink=10 filelink=20 nowrite.txt=21 "
       "ownerw.txt=20 plain.txt=20 ro.txt=21 rodir=10"},
      {FA_SYSTEM,
       "broken=04 fifo=04 filelink=20 nowrite.txt=21 ownerw.txt=20 plain.txt=20 ro.txt=21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(search(t.at("*.*"), c.attrib), true), c.want) << c.attrib;
  }
  // A literal name goes through the same filter.
  EXPECT_EQ(joined(search(t.at("dirlink"), 0), true), "") << "dirlink";
  EXPECT_EQ(joined(search(t.at("DIRLINK"), FA_DIREC), true), "dirlink=10") << "DIRLINK";
  EXPECT_EQ(joined(search(t.at("fifo"), 0), true), "") << "fifo";
  EXPECT_EQ(joined(search(t.at(".dotfile"), 0), true), "") << ".dotfile";
}

TEST(dos_find, wildcards_match_ignoring_case) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "foo.tar.gz", true},
      {"*.*", ".profile", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"*.ZIP", "foo.zip", true},
      {"*.ZIP", "foo.zipx", false},
      {"*.ZIP", "zip", false},
      {"FOO.*", "foo.", true},
      {"FOO.*", "foo", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"F?O.ZIP", "fxo.zip", true},
      {"F?O.ZIP", "fo.zip", false},
      {"*A*B*", "xxaxxbxx", true},
      {"*A*B*", "xxbxxaxx", false},
      {"*AB", "aab", true},
      {"A*A*A*A*B", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"files.bbs", "FILES.BBS", true},
      {"[ab]", "a", false},
      {"[ab]", "[AB]", true},
      {"\xc4.TXT", "\xe4.txt", false},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

TEST(dos_find, wildcard_search_reports_the_names_on_disk) {
  test_dir t;
  for (const char* name : {"a.zip", "B.ZIP", "c.Zip", "d.zipx", "e.txt"}) t.write(name, "");
  EXPECT_EQ(joined(search(t.at("*.ZIP"), 0), true), "B.ZIP=20 a.zip=20 c.Zip=20");
}

TEST(dos_find, literal_name_found_ignoring_case) {
  test_dir t;
  t.write("one/foo.zip", "12345");
  t.write("both/foo.zip", "");
  t.write("both/FOO.ZIP", "");
  t.write("both/Foo.Zip", "");
  t.mkdir("one/dir.zip");

  ffblk blk;
  ASSERT_EQ(findfirst(t.at("one/FOO.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_name, "foo.zip");
  EXPECT_EQ(blk.ff_fsize, 5);
  EXPECT_EQ(findnext(&blk), -1);
  EXPECT_EQ(errno, ENMFILE);

  // The exact spelling comes first; the others follow in readdir order.
  std::string others;
  for (const auto& n : readdir_names(t.at("both")))
    if (n != "FOO.ZIP") others += " " + n + "=20";
  EXPECT_EQ(joined(search(t.at("both/FOO.ZIP"), 0), false), "FOO.ZIP=20" + others);

  int err = 0;
  EXPECT_EQ(joined(search(t.at("one/BAR.ZIP"), 0, &err), false), "");
  EXPECT_EQ(err, ENMFILE);
  EXPECT_EQ(joined(search(t.at("one/DIR.ZIP"), 0, &err), false), "");
  EXPECT_EQ(err, ENMFILE);
}

TEST(dos_find, literal_lookup_sees_the_directory_change) {
  test_dir t;
  t.write("cd/foo.zip", "1");
  t.write("other/x", "");
  ffblk blk;
  ASSERT_EQ(findfirst(t.at("cd/FOO.ZIP"), &blk, 0), 0);
  t.write("cd/bar.zip", "22");
  ASSERT_EQ(findfirst(t.at("cd/BAR.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_name, "bar.zip");
  std::filesystem::rename(t.at("cd/foo.zip"), t.at("cd/Foo.zip"));
  ASSERT_EQ(findfirst(t.at("cd/FOO.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_name, "Foo.zip");
  // Another directory in between replaces the cached one.
  EXPECT_EQ(findfirst(t.at("other/X"), &blk, 0), 0);
  EXPECT_EQ(findfirst(t.at("cd/bar.ZIP"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_fsize, 2);
}

TEST(dos_find, packs_local_time_with_clamps) {
  use_utc();
  struct {
    const char* name;
    time_t when;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {"first moment", 315532800, 1980, 1, 1, 0, 0, 0},
      {"just before 1980", 315532799, 1980, 1, 1, 0, 0, 0},
      {"epoch", 0, 1980, 1, 1, 0, 0, 0},
      {"far past", LONG_MIN, 1980, 1, 1, 0, 0, 0},
      {"odd second", 951831931, 2000, 2, 29, 13, 45, 30},  // 13:45:31
      {"last moment", 4354819199, 2107, 12, 31, 23, 59, 58},
      {"just after 2107", 4354819200, 2107, 12, 31, 23, 59, 58},
      {"far future", LONG_MAX, 2107, 12, 31, 23, 59, 58},
  };
  for (const auto& c : cases) {
    uint16_t date = 0, time = 0;
    pack_dos_time(c.when, &date, &time);
    EXPECT_EQ(date, ((c.year - 1980) << 9) | (c.month << 5) | c.day) << c.name;
    EXPECT_EQ(time, (c.hour << 11) | (c.minute << 5) | (c.second / 2)) << c.name;
  }
}

TEST(dos_find, reports_modification_date_and_true_size) {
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
  ASSERT_EQ(findfirst(t.at("DATED.TXT"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_fdate, (16 << 9) | (7 << 5) | 14);
  EXPECT_EQ(blk.ff_ftime, (9 << 11) | (30 << 5) | 8);
  EXPECT_EQ(blk.ff_fsize, 3);
  ASSERT_EQ(findfirst(t.at("*.ISO"), &blk, 0), 0);
  EXPECT_EQ(blk.ff_fsize, five_gib);
}

// The identity of an entry is that of what it leads to: a link to a
// directory above shows that directory's, so that a walk can tell a loop.
TEST(dos_find, identity_is_that_of_the_link_target) {
  test_dir t;
  t.mkdir("a/b");
  t.write("a/file.txt", "x");
  t.symlink("../..", "a/b/up");
  t.symlink("../file.txt", "a/b/filelink");
  auto identity = [](const std::string& path) {
    ffblk blk;
    if (findfirst(path, &blk, FA_DIREC | FA_HIDDEN) != 0) return std::string("none");
    return std::to_string(blk.ff_dev) + ":" + std::to_string(blk.ff_ino);
  };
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
    EXPECT_NE(identity(t.at(c.path)), "none") << c.path;
    EXPECT_EQ(identity(t.at(c.path)) == identity(t.at(c.other)), c.same)
        << c.path << " / " << c.other;
  }
}

}  // namespace
