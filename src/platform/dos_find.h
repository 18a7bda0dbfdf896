// SPDX-License-Identifier: GPL-3.0-or-later
// The MS-DOS directory search provided on Linux: findfirst and findnext
// with their ffblk record and packed dates, over the directories of the
// run's volumes (a tree, an image file).  The search finds nothing itself:
// the search_context gives it the directory, and the directory its
// entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_rules.h"  // the attribute bits and packed dates
#include "platform/failure.h"
#include "platform/search_context.h"
#include "platform/volume.h"

// The directory search record.  It owns its search state, so a search
// abandoned before its end leaks nothing.
struct ffblk {
  std::unique_ptr<find_state, find_state_free> ff_reserved;
  uint8_t ff_attrib = 0;
  uint16_t ff_ftime = 0;
  uint16_t ff_fdate = 0;
  int64_t ff_fsize = 0;  // 64 bits: a file over 4 GiB keeps its true size
  std::string ff_name;   // as the file system reports it, no path
  // Which directory or file the entry is, so that a walk can tell one it
  // has visited: device and inode on a tree (a link's target), the image's
  // own number and the entry's first block in an image.
  uint64_t ff_dev = 0;
  uint64_t ff_ino = 0;
  // A symbolic link on a tree, reported as what it points to; a walk that
  // must stay on its disc does not go through one.  A link that leads off
  // the disc is reported as a broken one is: a system entry.
  bool ff_link = false;
  // A directory known to have no subdirectories (volume_entry::no_subdirs).
  bool ff_no_subdirs = false;
  // After -1, why the search ended: kind no_more when it ran and found no
  // (more) entries, any other kind when the directory could not be
  // searched.
  failure ff_failure;
};

// Starts a search for `path`, whose last component may hold the wildcards
// * and ?, matched ignoring ASCII case; everything before the last "/" is
// literal.  Ordinary files are always reported; directories only when
// `attrib` holds FA_DIREC, hidden and system entries only with FA_HIDDEN or
// FA_SYSTEM.  Of those, only entries holding every bit of `required` are
// reported, as the long-name search of later DOS versions takes its
// must-match attributes: FA_DIREC in both lists directories alone, and the
// search need not look closer at what the directory already calls a file.
// With `names_only` the search reports only names and attributes (a
// file's read-only bit aside), the rest of `blk` 0 where the directory
// told the type; a literal name's file is reported on the directory's
// word, even where the directory cannot be searched.  Returns 0 with the
// first entry in `blk`, or -1 with the reason in `blk->ff_failure`.
int findfirst(search_context& ctx, const std::string& path, ffblk* blk, int attrib,
              int required = 0, bool names_only = false);

// Looks up `name`, a literal file name, in the directory whose path fills
// the first `dir_size` characters of `path` and ends in "/": what
// findfirst of that path with `name` behind it and attribute 0 reports,
// but without its search state.  In the directory a volume gave out last,
// as every line of a list after the first looks in, that costs one probe
// of the directory's index.  `path` is left as the directory with `name`
// behind it.
int find_file(search_context& ctx, std::string* path, size_t dir_size, std::string_view name,
              ffblk* blk);

// What a listing needs of a file a lookup found.  `name` stays valid until
// the next lookup.
struct found_file {
  std::string_view name;  // as the disc spells it
  int64_t size = 0;
  uint16_t fdate = 0;
};

// The directory a list describes, found at the first lookup and held for
// the others: each is what find_file() reports and takes no more than the
// probe of the directory's index.  `dir_path` ends in "/".  Must not
// outlive `ctx`.
class dir_files {
 public:
  dir_files(search_context& ctx, const std::string& dir_path);

  // True with the file in `found` when the directory holds `name` as an
  // ordinary file, looked up ignoring case.
  bool find(std::string_view name, found_file* found);

 private:
  search_context& ctx_;
  std::string dir_;  // without its "/"
  bool looked_ = false;
  std::shared_ptr<volume_dir> held_;
};

// Continues the search of `blk`: 0 and the next entry, or -1 with the
// reason in `blk->ff_failure`.  Entries come in the order the directory
// holds them.
int findnext(ffblk* blk);
