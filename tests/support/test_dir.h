// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch directory tree for tests, removed with everything in it when
// the test ends.
#pragma once

#include <string>
#include <vector>

class test_dir {
 public:
  test_dir();
  ~test_dir();
  test_dir(const test_dir&) = delete;
  test_dir& operator=(const test_dir&) = delete;

  // Absolute path of the scratch directory, no trailing "/".
  const std::string& path() const { return path_; }
  // Path of `rel` inside it.
  std::string at(const std::string& rel) const;

  // Each creates its parent directories as needed; `rel` is relative.
  void mkdir(const std::string& rel) const;
  void write(const std::string& rel, const std::string& bytes) const;
  void symlink(const std::string& target, const std::string& rel) const;
  // Sets the modification time of `rel` to a local date and time.
  void touch(const std::string& rel, int year, int month, int day,
             int hour = 12, int minute = 0, int second = 0) const;
  // The same in UTC, whatever zone the test runs in.
  void touch_utc(const std::string& rel, int year, int month, int day, int hour,
                 int minute, int second) const;
  void chmod(const std::string& rel, int mode) const;
  // Lets every user reach the scratch directory, which mkdtemp made private:
  // for a run that drops to another user.
  void open_to_all() const { chmod("", 0755); }

  // The whole content of the file `rel`; throws if it cannot be read.
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  // The permission bits of `rel` (links followed), or -1 when it is missing.
  int mode(const std::string& rel) const;
  // Names in directory `rel` ("" for the top), sorted, "." and ".." left out.
  std::string list(const std::string& rel = "") const;
  // Everything below the top but the subtree `except` (relative, "" for
  // none): each path with its type, permission bits and modification
  // time, a file's size and (up to 1 MiB) a hash of its bytes, a link's
  // target.  Two
  // snapshots differ when anything in them was made, removed or changed.
  std::string snapshot(const std::string& except = "") const;
  // The names of directory `rel` in the order readdir reports them (the
  // order a walk takes), "." and ".." left out.  Tests whose output depends
  // on that order read it here rather than assume the order of creation.
  std::vector<std::string> readdir_order(const std::string& rel = "") const;

 private:
  std::string path_;
};
