// SPDX-License-Identifier: GPL-3.0-or-later
// A file created for writing that replaces any file of its name only once
// it is complete: the text goes to a hidden temporary file beside it, which
// is renamed over the old one by commit().  Until then, and after any
// failure or interruption, the old file stays as it was.  A name that is a
// symbolic link stays one: the file at the end of its links is replaced.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/dos_text.h"
#include "platform/failure.h"

class replace_file {
 public:
  // Creates the temporary file for `path`, or for the file its chain of
  // symbolic links leads to (a dangling link: the missing file it names).
  // Null when the file cannot be created: its directory is missing or not
  // writable, a directory has its name, an existing file of that name is
  // read-only (no write permission bit at all, which stops root as well),
  // the links loop, or a link is one the kernel would not follow either
  // (another user's, in a sticky directory anyone may write); the reason
  // is in `why`, kind bad_name when the name alone is at fault (too long,
  // or a directory's) and its directory can be written.  The stream takes
  // its buffer from `spare` when given one.
  static std::unique_ptr<replace_file> create(const std::string& path, failure* why,
                                              text_buffers* spare = nullptr);

  // Removes the temporary file unless commit() succeeded.
  ~replace_file();
  replace_file(const replace_file&) = delete;
  replace_file& operator=(const replace_file&) = delete;

  // The text stream of the new file.
  text_out& out() { return *out_; }

  // Flushes, gives the new file the old one's owner and group (as far as
  // this process may set them; what it may not is no error) and permission
  // bits, and renames it over the old one.  False, with the old file
  // untouched and the temporary removed, if any write failed or the rename
  // did; the reason is in `why`.
  bool commit(failure* why);

 private:
  // What the new file takes over from the file it replaces.
  struct kept_attributes {
    int mode;
    bool owned;  // an old file existed, whose owner and group are kept
    uid_t uid;
    gid_t gid;
  };

  replace_file(std::string path, std::string temp, int fd, kept_attributes kept,
               text_buffers* spare);

  std::string path_;  // the file replaced: the end of any links
  std::string temp_;
  int fd_;
  kept_attributes kept_;
  bool committed_ = false;
  std::unique_ptr<text_out> out_;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file in progress
// before the program dies of them.
void install_cleanup_handlers();
