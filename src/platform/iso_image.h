// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 images read as MS-DOS shows the disc in a CD-ROM drive, so
// that the directory search and the text files reach into an image file as
// they reach into a directory tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/block_reader.h"
#include "platform/dos_rules.h"
#include "platform/dos_text.h"
#include "platform/failure.h"

// One stretch of an entry's data: its first block and its length in bytes.
struct iso_extent {
  uint32_t lsn = 0;
  uint32_t size = 0;
};

// One entry of an image directory, as DOS reports it.
struct iso_entry {
  std::string name;    // as recorded, without ";1" and a trailing "."
  uint8_t attrib = 0;  // FA_DIREC or FA_RDONLY, plus FA_HIDDEN for a hidden or dot name
  uint16_t fdate = 0;  // packed, from the record's fields as they stand
  uint16_t ftime = 0;
  int64_t size = 0;                                     // all extents together
  std::vector<iso_extent> extents;                      // in order; a file over 4 GiB has several
  uint32_t lsn() const { return extents.front().lsn; }  // the entry's identity
};

// The entries of one image directory, in the order of its records, with an
// index by folded name so that a literal lookup costs no scan.
class iso_dir {
 public:
  explicit iso_dir(std::vector<iso_entry> entries);

  // The entries matching the DOS wildcard `pattern` ignoring ASCII case,
  // in disc order; for a literal name its own spelling comes first.
  std::vector<const iso_entry*> find(std::string_view pattern) const;
  // The entries spelt like `name` ignoring ASCII case, its own spelling first.
  std::vector<const iso_entry*> lookup(std::string_view name) const;

 private:
  std::vector<iso_entry> entries_;
  std::vector<std::pair<std::string, size_t>> index_;  // (folded name, position)
};

// An image file open for reading.  Not thread-safe: the utility reads from
// one thread.
class iso_image : public std::enable_shared_from_this<iso_image> {
 public:
  // Opens `file`; null, the reason in `why` (kind other, "not a disc image
  // zentraf reads"), when it holds no ISO 9660 volume that can be read.
  static std::shared_ptr<iso_image> open(const std::string& file, failure* why);

  const std::string& file() const { return file_; }
  // A number no other image opened by this process has: with an entry's
  // first block, the identity a search reports.
  uint64_t device() const { return device_; }

  // The directory at `path` in the image ("" is the root; each component
  // is matched ignoring ASCII case).  Null with the reason in `why`:
  // ENOENT (kind absent) when there is no such directory, kind damaged
  // with the block where the image is damaged.
  std::shared_ptr<const iso_dir> dir(std::string_view path, failure* why);

  // The file at `path` in the image, open for reading; null with the
  // reason in `why`: ENOENT when there is no such file, kind damaged when
  // its directory is.
  std::unique_ptr<byte_source> open_file(std::string_view path, failure* why);

  // Reads `count` blocks from block `lsn` into `buf`; false if they lie
  // outside the image, or it ends before `need` bytes arrived, or the
  // read fails.
  bool read_blocks(uint32_t lsn, size_t count, size_t need, char* buf) const;

 private:
  iso_image(std::unique_ptr<block_reader> blocks, std::string file, iso_extent root);
  std::shared_ptr<const iso_dir> read_dir(iso_extent where, const std::string& path, failure* why);
  // The image's path joined with `inner`, as a failure names it.
  std::string path_of(std::string_view inner) const;

  // A directory on the way to the one asked for last, reached from its
  // parent by `name`.  A walk going down and back up finds every parent
  // here and reads each directory once.
  struct step {
    std::string name;
    iso_extent where;
    std::shared_ptr<const iso_dir> dir;
  };

  std::unique_ptr<block_reader> blocks_;
  std::string file_;
  uint64_t device_;
  iso_extent root_;
  std::vector<step> chain_;  // [0] is the root, once read
  std::vector<char> run_;    // one read of directory blocks
};
