// ISO 9660 image files read as MS-DOS shows the disc in a CD-ROM drive, so
// that the directory search and the text files reach into an image file as
// they reach into a directory tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.h"

typedef struct _iso9660_s iso9660_t;

// One directory record of an image, as DOS reports it.
struct iso_entry {
  std::string name;     // as recorded, without ";1" and a trailing "."
  uint8_t attrib = 0;   // FA_DIREC or FA_RDONLY, plus FA_HIDDEN if the disc hides it
  uint16_t fdate = 0;   // packed, from the record's fields as they stand
  uint16_t ftime = 0;
  int64_t size = 0;
  uint32_t lsn = 0;      // first block of the data
  std::string lib_name;  // what the library calls it, to reach a subdirectory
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

  const std::vector<iso_entry>& entries() const { return entries_; }

 private:
  std::vector<iso_entry> entries_;
  std::vector<std::pair<std::string, size_t>> index_;  // (folded name, position)
};

// An image file open for reading.  Not thread-safe: the utility reads from
// one thread.
class iso_image : public std::enable_shared_from_this<iso_image> {
 public:
  // Opens `file`; null, errno ENOTDIR, when it holds no ISO 9660 volume.
  static std::shared_ptr<iso_image> open(const std::string& file);
  ~iso_image();
  iso_image(const iso_image&) = delete;
  iso_image& operator=(const iso_image&) = delete;

  const std::string& file() const { return file_; }

  // The directory at `path` in the image ("" is the root; each component
  // is matched ignoring ASCII case).  The root and the directory asked for
  // last are kept, so the lookups of one FILES.BBS read their directory
  // once.  Null with errno ENOENT when there is no such directory, EIO when
  // the image is damaged there.
  std::shared_ptr<const iso_dir> dir(std::string_view path);

  // The file at `path` in the image, open for reading; null with errno
  // ENOENT when there is no such file, EIO when it cannot be found.
  std::unique_ptr<byte_source> open_file(std::string_view path);

  // Reads `count` blocks from block `lsn` into `buf`; false if the image
  // ends before `need` bytes arrived or the library reports an error.
  bool read_blocks(uint32_t lsn, size_t count, size_t need, char* buf) const;

 private:
  iso_image(iso9660_t* iso, std::string file);
  std::shared_ptr<const iso_dir> read_dir(const std::string& lib_path) const;

  iso9660_t* iso_;
  std::string file_;
  std::shared_ptr<const iso_dir> root_;
  std::string last_path_;
  std::shared_ptr<const iso_dir> last_;
};
