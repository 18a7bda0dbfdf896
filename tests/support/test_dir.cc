// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

// Makes a private directory with mkdtemp and resolves the names given to the other methods against
// it through at. What creates an entry makes its missing parents first, and a step that fails
// throws, while exists and mode answer for a missing path and the destructor ignores errors. touch
// and touch_utc share their helpers and differ only in the zone they convert from. list and
// snapshot sort, so their text does not depend on directory order; readdir_order keeps that order.
test_dir::test_dir() {
  std::string tmpl = (fs::temp_directory_path() / "zentraf-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

// Uses error codes throughout, because an exception leaving a destructor would end the test
// process.
test_dir::~test_dir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; open them up first.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, and so would the permission change, which could then reach a
    // target outside the tree. The iterator enters a directory only on the next increment, so the
    // added bits are in place before it is opened.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

// An empty `rel` gives the top itself without a trailing slash, which open_to_all relies on.
std::string test_dir::at(const std::string& rel) const {
  return rel.empty() ? path_ : path_ + "/" + rel;
}

static void make_parent(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
}

void test_dir::mkdir(const std::string& rel) const { fs::create_directories(at(rel)); }

void test_dir::write(const std::string& rel, const std::string& bytes) const {
  std::string p = at(rel);
  make_parent(p);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p);
}

void test_dir::symlink(const std::string& target, const std::string& rel) const {
  std::string p = at(rel);
  make_parent(p);
  if (::symlink(target.c_str(), p.c_str()) != 0)
    throw std::runtime_error("cannot symlink " + p);
}

// Sets both times of `path` to `when`, the link itself where it is one.
static void set_times(const std::string& path, time_t when) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = when;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot touch " + path);
}

// Takes calendar values: 1996, 2, 29 becomes tm_year 96, tm_mon 1, tm_mday 29.
static struct tm broken_down(int year, int month, int day, int hour, int minute,
                             int second) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out whether daylight saving time applied on that date.
  tm.tm_isdst = -1;
  return tm;
}

void test_dir::touch(const std::string& rel, int year, int month, int day,
                     int hour, int minute, int second) const {
  struct tm tm = broken_down(year, month, day, hour, minute, second);
  // mktime reads the fields in the process's zone, so after use_utc this sets the same time as
  // touch_utc.
  set_times(at(rel), mktime(&tm));
}

void test_dir::touch_utc(const std::string& rel, int year, int month, int day,
                         int hour, int minute, int second) const {
  struct tm tm = broken_down(year, month, day, hour, minute, second);
  set_times(at(rel), timegm(&tm));
}

void test_dir::chmod(const std::string& rel, int mode) const {
  if (::chmod(at(rel).c_str(), static_cast<mode_t>(mode)) != 0)
    throw std::runtime_error("cannot chmod " + at(rel));
}

std::string test_dir::read(const std::string& rel) const {
  std::ifstream in(at(rel), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + at(rel));
  std::ostringstream all;
  // An empty file sets the failbit of `all` here, but str() still returns the correct empty
  // string.
  all << in.rdbuf();
  return all.str();
}

bool test_dir::exists(const std::string& rel) const {
  struct stat st;
  // lstat looks at the link itself, so a dangling link exists here while mode gives -1 for it.
  return lstat(at(rel).c_str(), &st) == 0;
}

int test_dir::mode(const std::string& rel) const {
  struct stat st;
  return stat(at(rel).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::string test_dir::list(const std::string& rel) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(at(rel)))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

std::string test_dir::snapshot(const std::string& except) const {
  std::vector<std::string> lines;
  // Compared as a plain string with the walk's paths, so `except` must be spelled as the walk
  // spells it: "a/b" matches, "a/b/" does not.
  std::string skip = except.empty() ? "" : at(except);
  for (auto it = fs::recursive_directory_iterator(path_); it != fs::recursive_directory_iterator();
       ++it) {
    std::string p = it->path().string();
    if (!skip.empty() && p == skip) {
      // Without this the directory's own line would be left out but its contents still listed.
      it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + p);
    std::ostringstream line;
    // The mask keeps the type bits: a regular file with 0644 prints as 100644, a directory with
    // 0755 as 40755. Access time stays out, since reading the files below can change it.
    line << p.substr(path_.size()) << " " << std::oct << (st.st_mode & 0177777) << std::dec << " "
         << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) {
      line << " -> " << fs::read_symlink(it->path()).string();
    } else if (S_ISREG(st.st_mode)) {
      line << " " << st.st_size;
      std::ifstream in(p, std::ios::binary);
      // A file that cannot be opened gets no hash, and its line still has mode, time and size.
      if (in && st.st_size <= (1 << 20)) {  // an image of gigabytes: its size and time tell
        std::ostringstream all;
        all << in.rdbuf();
        // std::hash need only agree within one run of a program, so snapshots are for comparing
        // inside one process, not for storing.
        line << " " << std::hash<std::string>{}(all.str());
      }
    }
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::vector<std::string> test_dir::readdir_order(const std::string& rel) const {
  DIR* d = opendir(at(rel).c_str());
  if (!d) throw std::runtime_error("cannot open " + at(rel));
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    // Copied at once, because the next readdir may overwrite the entry.
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}
