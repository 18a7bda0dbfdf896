// SPDX-License-Identifier: GPL-3.0-or-later
// A volume: the disc a run reads, a directory tree or an image file, seen
// as its directories.  The volume gives a directory out, read once; the
// directory answers "find this name here" and "each entry here", and
// opens a file of its own as a byte source.  The DOS search (dos_find)
// and the text streams (dos_text) sit on top of it and find nothing
// themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.h"
#include "platform/failure.h"

// One entry of a directory, as a search reports it.
struct volume_entry {
  std::string name;    // as the volume spells it, no path
  uint8_t attrib = 0;  // DOS attribute bits (dos_rules.h)
  bool link = false;   // a symbolic link on a tree, reported as its target
  int64_t size = 0;
  uint16_t fdate = 0;  // packed as DOS packs them
  uint16_t ftime = 0;
  // Which directory or file the entry is: device and inode on a tree, the
  // image's own number and the entry's first block in an image.
  uint64_t dev = 0;
  uint64_t ino = 0;
  // A directory that says it has no subdirectories (link_counts.h), so
  // that a walk need not read it to look for any.  False when unknown.
  bool no_subdirs = false;
};

// The same for the file a lookup found, its name viewed where the
// directory keeps it: valid until the next call on that directory.
struct file_facts {
  std::string_view name;
  uint8_t attrib = 0;
  bool link = false;
  int64_t size = 0;
  uint16_t fdate = 0;
  uint16_t ftime = 0;
  uint64_t dev = 0;
  uint64_t ino = 0;
};

// What a search asks of a directory: the names matching `pattern` (a DOS
// wildcard, or a literal name, each ignoring ASCII case), and of those
// the entries reportable() lets through.
struct entry_query {
  std::string pattern;
  bool wildcard = false;
  int attrib = 0;    // hidden, system and directory entries asked for
  int required = 0;  // attributes an entry must hold all of
  // Only an entry's name and attributes are wanted: a tree need not stat
  // what its directory already calls a directory or (for a literal name)
  // an ordinary file, and leaves the entry's size, date and identity 0,
  // and a file's read-only bit unread.
  bool names_only = false;

  // DOS reports hidden, system and label entries only when asked for each
  // of their bits, and directories only when asked for directories; the
  // search also asks for every bit of `required`.
  bool reportable(uint8_t entry_attrib) const;
};

// A search of one directory in progress.  The owner keeps it from one
// search to the next, so that its vectors keep their room.
struct dir_cursor {
  entry_query query;
  // The candidates still to try: by name where the directory may change
  // under the search (a tree), by place where it cannot (an image).
  std::vector<std::string> names;
  std::vector<uint32_t> places;
  std::vector<uint8_t> types;  // a tree's d_type of each of `names`, where kept
  size_t next = 0;
  bool refreshed = false;  // the directory was read again for this search
  failure unreachable;     // a listed name the search could not reach

  // Makes the cursor as a new one is, keeping its room.
  void reset();
};

class volume_dir {
 public:
  virtual ~volume_dir() = default;

  // The entry that a search for the literal `name` with attribute 0
  // reports first (an ordinary file, neither hidden nor system, looked up
  // ignoring case, its own spelling first), its facts in `f`.  False when
  // there is none.  Every line of a list is looked up this way: one probe
  // of the directory's index.
  virtual bool find_file(std::string_view name, file_facts* f) = 0;

  // Starts the search `c` for `c->query` among the entries here.  False
  // with the reason in `why` when the directory cannot be searched.
  virtual bool search(dir_cursor* c, failure* why) = 0;
  // The next entry of the search `c`, in the order the directory holds
  // them.  False at its end; `why` is then left empty when the entries
  // ran out, or tells why the search could not go on.
  virtual bool next(dir_cursor* c, volume_entry* e, failure* why) = 0;

  // Opens the ordinary file `name` here, found as find_file() finds it.
  // Null with the reason in `why`: kind absent when there is none.
  virtual std::unique_ptr<byte_source> open(std::string_view name, failure* why) = 0;
};

class volume {
 public:
  virtual ~volume() = default;

  // The directory at `path` on the volume.  Asked for the directory it
  // gave out last, the volume gives that one again.  Null with the reason
  // in `why`; kind absent when there is no such directory, and on a tree
  // ENOTDIR when a component of the path is a file.
  virtual std::shared_ptr<volume_dir> dir(std::string_view path, failure* why) = 0;

  // Keeps the directory at `path`, when it is the one given out last, and
  // gives it out again when next asked for it rather than read it again:
  // for a walk that surveys a disc before it converts any directory.
  // Within a bound of memory; false when it is not kept.
  virtual bool hold(std::string_view path) {
    (void)path;
    return false;
  }

  // Opens the ordinary file `name` of the directory at `dir_path`: by
  // default as that directory opens it.
  virtual std::unique_ptr<byte_source> open(std::string_view dir_path, std::string_view name,
                                            failure* why) {
    std::shared_ptr<volume_dir> d = dir(dir_path, why);
    return d ? d->open(name, why) : nullptr;
  }
};
