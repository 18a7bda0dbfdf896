// A scratch directory tree for tests, removed with everything in it when
// the test ends.
#pragma once

#include <ctime>
#include <string>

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
  void chmod(const std::string& rel, int mode) const;

  // The whole content of the file `rel`; throws if it cannot be read.
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  // Names in directory `rel` ("" for the top), sorted, "." and ".." left out.
  std::string list(const std::string& rel = "") const;

 private:
  std::string path_;
};
