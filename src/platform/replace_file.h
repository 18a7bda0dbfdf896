// SPDX-License-Identifier: GPL-3.0-or-later
// A file created for writing that replaces any file of its name only once
// it is complete: the text goes to a hidden temporary file beside it, which
// is renamed over the old one by commit().  Until then, and after any
// failure or interruption, the old file stays as it was.  A name that is a
// symbolic link stays one: the file at the end of its links is replaced.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"
#include "platform/failure.h"
#include "platform/listing_dir.h"

// What the listings of one run share, found out once instead of once a
// listing: the process's umask and ids, the seed of the temporary names,
// and what the directory of the listings gives a file created in it.  A
// run keeps one for all its listings; it takes the umask as it stands when
// it is made.
class replace_context {
 public:
  replace_context();
  replace_context(const replace_context&) = delete;
  replace_context& operator=(const replace_context&) = delete;

  // The open `dir` (ending in "/"); null for "" or a directory that
  // cannot be opened, whose files are then named by their whole paths.
  // The directory last asked for stays open.
  std::shared_ptr<const listing_dir> handle_of(const std::string& dir);

 private:
  friend class replace_file;

  // What a file created in directory `dir` (ending in "/", or "") gets
  // there: the group, and whether its mode is the one asked for less the
  // umask.  Looked at again only when `dir` is another directory.
  struct dir_facts {
    std::string dir;
    bool known = false;  // false: every attribute is set explicitly
    gid_t gid = 0;
    bool plain_mode = false;  // no default ACL decides the mode instead
  };
  const dir_facts& facts_of(const std::string& dir);
  // True when directory `dir` did not hold `name` when this context first
  // read it; false when it did, or could not be read.
  bool surely_absent(const std::string& dir, std::string_view name);
  // A name surely_absent() did not vouch for was missing all the same:
  // new names come again, and are worth a probe of the table.
  void saw_new_name() { present_run_ = 0; }
  void read_names(const std::string& dir);
  // A name for the temporary file of `target` not used before by this run.
  std::string temp_name(const std::string& dir, const std::string& target);

  mode_t umask_;
  uid_t euid_;
  gid_t egid_;
  uint64_t seed_;
  dir_facts facts_;
  bool names_read_ = false;
  bool names_known_ = false;
  std::string names_dir_;
  // A hash of each name `names_dir_` held when first read, in an open
  // table (0: a free slot).  Two names may share a hash; a name is taken
  // for absent only when no name had its hash, so sharing costs a status,
  // never a mistake.
  std::vector<size_t> names_;
  static constexpr unsigned present_run_trusted = 32;
  unsigned present_run_ = 0;  // names found there in a row
  std::shared_ptr<const listing_dir> handle_;
};

class replace_file {
 public:
  // Creates the temporary file for `path`, or for the file its chain of
  // symbolic links leads to (a dangling link: the missing file it names).
  // Null when the file cannot be created: its directory is missing or not
  // writable, a directory has its name, an existing file of that name is
  // read-only (no write permission bit at all, which stops root as well),
  // the links loop, a link is one the kernel would not follow either
  // (another user's, in a sticky directory anyone may write), or eight
  // files of this process are being replaced already; the reason
  // is in `why`, kind bad_name when the name alone is at fault (too long,
  // or a directory's) and its directory can be written.  The stream takes
  // its buffer from `spare` when given one.
  static std::unique_ptr<replace_file> create(const std::string& path, replace_context& context,
                                              failure* why, text_buffers* spare = nullptr);
  // The same with a context of its own, for a single file.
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
  // bits, and renames it over the old one.  A new file that holds just the
  // old one's bytes is removed instead, and the old one stays as it was:
  // its time, inode, owner and mode.  False, with the old file untouched
  // and the temporary removed, if any write failed or the rename did; the
  // reason is in `why`.
  bool commit(failure* why);
  // After a commit, whether the old file was kept for holding the same bytes.
  bool unchanged() const { return unchanged_; }

 private:
  // What the new file takes over from the file it replaces, and which of
  // it the file did not get when it was created.
  struct kept_attributes {
    int mode;
    uid_t uid;  // of the old file, when there was one
    gid_t gid;
    bool set_owner;  // fchown needed
    bool set_mode;   // fchmod needed
    bool unseen;     // taken for new on the word of the directory as read
  };

  static kept_attributes kept_from(const struct stat* st, const replace_context& context,
                                   const replace_context::dir_facts& facts, mode_t* create_mode);
  replace_file(std::string path, std::string temp, int fd, int slot, kept_attributes kept,
               int64_t old_size, std::shared_ptr<const listing_dir> dir, text_buffers* spare);
  bool same_as_old() const;
  bool old_holds(std::string_view text) const;
  bool take_new_name(failure* why);

  std::string path_;  // the file replaced: the end of any links
  std::string temp_;
  std::shared_ptr<const listing_dir> dir_;  // of both, when open
  int fd_;
  int slot_;  // its note for the signal handler
  kept_attributes kept_;
  int64_t old_size_;  // of the file replaced when it is a regular file, else -1
  bool committed_ = false;
  bool unchanged_ = false;
  std::unique_ptr<text_out> out_;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file in progress
// before the program dies of them.
void install_cleanup_handlers();

// Removes the temporary file in progress, if any, for a run that must end
// at once without unwinding (no memory left): it takes neither the heap
// nor a lock, as a signal handler may not.
void remove_pending_file();
