// SPDX-License-Identifier: GPL-3.0-or-later
// Why an operation of the platform failed, converted once where it failed:
// the operation, the path it was given, and the reason, a system error or
// one the image layer gives in words.  Above the platform nobody looks at
// errno: the conversion asks what kind of failure it is and shows why().
#pragma once

#include <string>
#include <utility>

class failure {
 public:
  // What the caller may decide on.
  enum class kind {
    none,      // no failure
    absent,    // no such file or directory (ENOENT, ENOTDIR on the way)
    no_more,   // a search that ran and found no (more) entries
    bad_name,  // the name itself cannot be used (too long, a directory has it)
    damaged,   // an image that is damaged there, or a medium that failed (EIO)
    other,     // anything else: permission, I/O, a loop of links, ...
  };

  failure() = default;

  // A system call's failure; `err` is its errno, passed where it failed.
  static failure system(std::string op, std::string path, int err);
  // The same, with the kind set by the caller that knows better than the
  // errno alone (ENOTDIR is "absent" for a lookup, "bad_name" for a listing).
  static failure system(kind k, std::string op, std::string path, int err);
  // A failure explained in words rather than by an errno: the image
  // layer's ("damaged directory record at block 17"), or a list that is
  // no ordinary file ("not an ordinary file").
  static failure image(kind k, std::string op, std::string path, std::string reason);
  // The end of a search that ran.
  static failure end_of_search(std::string path);

  explicit operator bool() const { return kind_ != kind::none; }
  kind what() const { return kind_; }
  const std::string& op() const { return op_; }
  const std::string& path() const { return path_; }
  int sys_errno() const { return err_; }  // 0 when the reason is in words
  // The reason as a sysop reads it: strerror's text or the image's phrase.
  std::string why() const;

 private:
  failure(kind k, std::string op, std::string path, int err, std::string reason)
      : kind_(k), op_(std::move(op)), path_(std::move(path)), err_(err), reason_(std::move(reason)) {}

  kind kind_ = kind::none;
  std::string op_;
  std::string path_;
  int err_ = 0;
  std::string reason_;
};
