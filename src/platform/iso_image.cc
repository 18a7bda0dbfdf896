// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 images: the volume descriptor and the directory records taken
// apart with libcdio's record structures, every field checked before it is
// used; directories listed as DOS lists a CD-ROM, file data read block by
// block.
#include "platform/iso_image.h"

#include <cdio/bytesex.h>
#include <cdio/iso9660.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/dos_rules.h"

namespace {

constexpr size_t run_blocks = 32;  // one read: 64 KiB
constexpr size_t name_at = offsetof(iso9660_dir_t, filename) + 1;

// No directory of a CD-ROM is larger than a ninth of the largest disc
// (99 minutes, 445,500 blocks): a record takes at most 255 bytes, so a
// directory written full over D blocks holds at least 8 D records, and
// when each names a file or directory of a block at least, D + 8 D blocks
// must fit on the disc.  A larger recorded size is taken for damage,
// refused before anything of that size is read or allocated.
constexpr uint32_t max_dir_blocks = 445500 / 9;

std::shared_ptr<const iso_dir> damaged(failure* why, const std::string& path, uint64_t block,
                                       const char* what) {
  *why = failure::image(failure::kind::damaged, "read directory", path,
                        std::string(what) + " at block " + std::to_string(block));
  return nullptr;
}

// The name DOS shows for a recorded name: the ";1" version and the dot of
// a name without extension ("README.") are not part of it.
std::string dos_name(std::string_view recorded) {
  recorded = recorded.substr(0, recorded.find(';'));
  if (!recorded.empty() && recorded.back() == '.') recorded.remove_suffix(1);
  return std::string(recorded);
}

// The records of one directory, taken block by block, turned into its
// entries.  A record never crosses a block, and a zero length byte ends
// the records of its block.  The "." and ".." records, first and second,
// become hidden directories as on a tree; "." is the directory as its
// parent's record gives it.  A file recorded in sections (the
// multi-extent flag on all but the last) is one entry.
class dir_records {
 public:
  explicit dir_records(iso_extent self) : self_(self) {}

  // False when a record does not fit where it stands, or breaks a file's
  // sections apart.
  bool add_block(const char* block) {
    size_t off = 0;
    while (off < block_size) {
      auto rec = reinterpret_cast<const iso9660_dir_t*>(block + off);
      size_t len = iso9660_get_dir_len(rec);
      if (len == 0) break;
      if (off + len > block_size || len < name_at || name_at + from_711(rec->filename.len) > len)
        return false;
      if (!add(rec)) return false;
      off += len;
    }
    return true;
  }

  // The entries; false when the directory held no record, or ended in the
  // middle of a file's sections.
  bool finish(std::vector<iso_entry>* out) {
    if (records_ == 0 || sections_open_) return false;
    *out = std::move(entries_);
    return true;
  }

 private:
  static iso_entry entry_of(const iso9660_dir_t* rec, std::string_view recorded) {
    iso_entry e;
    e.name = dos_name(recorded);
    e.attrib = (rec->file_flags & ISO_DIRECTORY) ? FA_DIREC : FA_RDONLY;
    if (rec->file_flags & ISO_EXISTENCE) e.attrib |= FA_HIDDEN;
    // The fields as recorded: DOS shows them without the zone offset.
    const iso9660_dtime_t& t = rec->recording_time;
    pack_dos_fields(1900 + t.dt_year, t.dt_month, t.dt_day, t.dt_hour, t.dt_minute, t.dt_second,
                    &e.fdate, &e.ftime);
    iso_extent extent{from_733(rec->extent), from_733(rec->size)};
    e.extents.push_back(extent);
    e.size = extent.size;
    return e;
  }

  bool add(const iso9660_dir_t* rec) {
    std::string_view recorded(reinterpret_cast<const char*>(rec) + name_at,
                              from_711(rec->filename.len));
    bool more = rec->file_flags & ISO_MULTIEXTENT;
    bool is_dir = rec->file_flags & ISO_DIRECTORY;
    size_t position = records_++;
    if (sections_open_) {
      if (recorded != sections_name_ || is_dir) return false;
      iso_extent extent{from_733(rec->extent), from_733(rec->size)};
      sections_.extents.push_back(extent);
      sections_.size += extent.size;
      if (!more) {
        sections_open_ = false;
        admit(std::move(sections_));
      }
      return true;
    }
    if (recorded.size() == 1 && (recorded[0] == '\0' || recorded[0] == '\1')) {
      if (static_cast<size_t>(recorded[0]) != position) return true;  // out of place: dropped
      iso_entry e = entry_of(rec, recorded);
      e.name = position == 0 ? "." : "..";
      e.attrib = FA_DIREC | FA_HIDDEN;
      if (position == 0) {
        e.extents = {self_};
        e.size = self_.size;
      }
      entries_.push_back(std::move(e));
      return true;
    }
    if (more) {
      if (is_dir) return false;  // a directory has one extent
      sections_ = entry_of(rec, recorded);
      sections_name_.assign(recorded);
      sections_open_ = true;
      return true;
    }
    admit(entry_of(rec, recorded));
    return true;
  }

  void admit(iso_entry e) {
    if (!plain_name(e.name)) return;
    if (e.name[0] == '.') e.attrib |= FA_HIDDEN;
    entries_.push_back(std::move(e));
  }

  iso_extent self_;
  size_t records_ = 0;
  std::vector<iso_entry> entries_;
  bool sections_open_ = false;  // `sections_` goes on in the next record
  iso_entry sections_;
  std::string sections_name_;
};

// The data of one file in an image, its extents in order.  Whole blocks
// go straight into the reader's buffer; only a read smaller than a block
// goes through one of our own.  Of the last block of an extent only the
// part that belongs to the file is given.
class iso_file : public byte_source {
 public:
  iso_file(std::shared_ptr<const iso_image> image, std::vector<iso_extent> extents,
           std::string path)
      : image_(std::move(image)), extents_(std::move(extents)), path_(std::move(path)) {}

  long read(char* buf, size_t size, failure* why) override {
    if (pos_ == end_) {
      while (left_ == 0 && next_ < extents_.size()) {
        lsn_ = extents_[next_].lsn;
        left_ = extents_[next_].size;
        ++next_;
      }
      if (failed_) return unreadable(why);
      if (left_ == 0 || size == 0) return 0;
      if (size >= block_size) {
        long got = fetch(buf, size / block_size, why);
        if (got > 0) done_ += static_cast<uint64_t>(got);
        return got;
      }
      long got = fetch(block_, 1, why);
      if (got < 0) return -1;
      pos_ = 0;
      end_ = static_cast<size_t>(got);
    }
    size_t n = std::min(size, end_ - pos_);
    memcpy(buf, block_ + pos_, n);
    pos_ += n;
    done_ += n;
    return static_cast<long>(n);
  }

  // Finds the extent that holds the new place and its block; the part of
  // that block before the place is read and passed over.  Staying in place
  // keeps the block at hand.
  int64_t seek(int64_t offset, int whence) override {
    uint64_t total = 0;
    for (const iso_extent& x : extents_) total += x.size;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(done_)
                                                               : static_cast<int64_t>(total);
    if (failed_ || offset < -base || offset > static_cast<int64_t>(total) - base) return -1;
    uint64_t at = static_cast<uint64_t>(base + offset);
    if (at == done_) return static_cast<int64_t>(done_);
    pos_ = end_ = 0;
    next_ = extents_.size();
    left_ = 0;
    done_ = at;
    for (size_t i = 0; i < extents_.size(); ++i) {
      if (at >= extents_[i].size) {
        at -= extents_[i].size;
        continue;
      }
      uint64_t skip_blocks = at / block_size;
      next_ = i + 1;
      lsn_ = extents_[i].lsn + static_cast<uint32_t>(skip_blocks);
      left_ = extents_[i].size - skip_blocks * block_size;
      size_t in_block = static_cast<size_t>(at % block_size);
      if (in_block != 0) {
        failure why;
        long got = fetch(block_, 1, &why);
        if (got < 0) return -1;
        end_ = static_cast<size_t>(got);
        pos_ = in_block;
      }
      break;
    }
    return static_cast<int64_t>(done_);
  }

 private:
  long unreadable(failure* why) const {
    *why = failure::image(failure::kind::damaged, "read", path_,
                          "unreadable data at block " + std::to_string(lsn_));
    return -1;
  }

  // Reads up to `blocks` blocks of the extent into `buf`: the count of
  // the file's bytes among them, or -1 when the read fails.
  long fetch(char* buf, size_t blocks, failure* why) {
    blocks = static_cast<size_t>(
        std::min<uint64_t>({blocks, run_blocks, (left_ + block_size - 1) / block_size}));
    size_t need = static_cast<size_t>(std::min<uint64_t>(left_, blocks * block_size));
    if (!image_->read_blocks(lsn_, blocks, need, buf)) {
      failed_ = true;
      return unreadable(why);
    }
    lsn_ += static_cast<uint32_t>(blocks);
    left_ -= need;
    return static_cast<long>(need);
  }

  std::shared_ptr<const iso_image> image_;
  std::vector<iso_extent> extents_;
  std::string path_;
  size_t next_ = 0;         // the extent after the one being read
  uint32_t lsn_ = 0;        // next block of it
  uint64_t left_ = 0;       // its bytes not read yet
  char block_[block_size];  // a block for reads smaller than one
  size_t pos_ = 0;          // what of it is given
  size_t end_ = 0;          // and what it holds
  uint64_t done_ = 0;       // the place in the file: bytes given or passed over
  bool failed_ = false;
};

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return parts;
}

const iso_entry* subdirectory(const iso_dir& parent, std::string_view name) {
  for (const iso_entry* e : parent.lookup(name))
    if (e->attrib & FA_DIREC) return e;
  return nullptr;
}

}  // namespace

iso_dir::iso_dir(std::vector<iso_entry> entries) : entries_(std::move(entries)) {
  index_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace_back(folded(entries_[i].name), i);
  std::sort(index_.begin(), index_.end());
}

std::vector<const iso_entry*> iso_dir::lookup(std::string_view name) const {
  std::string key = folded(name);
  std::vector<const iso_entry*> out;
  auto it = std::lower_bound(index_.begin(), index_.end(), key,
                             [](const auto& a, const std::string& k) { return a.first < k; });
  for (; it != index_.end() && it->first == key; ++it) out.push_back(&entries_[it->second]);
  std::stable_partition(out.begin(), out.end(),
                        [&](const iso_entry* e) { return e->name == name; });
  return out;
}

// A literal name goes through the index, as every FILES.BBS line is looked
// up that way; a wildcard is matched against every entry.
std::vector<const iso_entry*> iso_dir::find(std::string_view pattern) const {
  if (pattern.find_first_of("*?") == std::string_view::npos) return lookup(pattern);
  std::vector<const iso_entry*> out;
  for (const iso_entry& e : entries_)
    if (dos_match(pattern, e.name)) out.push_back(&e);
  return out;
}

iso_image::iso_image(std::unique_ptr<block_reader> blocks, std::string file, iso_extent root)
    : blocks_(std::move(blocks)),
      file_(std::move(file)),
      root_(root),
      run_(run_blocks * block_size) {
  static uint64_t opened = 0;
  device_ = (uint64_t{1} << 63) | ++opened;  // apart from any device number of a tree
}

// Only the primary volume descriptor is read: DOS sees the primary ISO
// 9660 names even on a disc that also carries Joliet or Rock Ridge ones.
// Everything used of it lies at fixed places inside its block.
std::shared_ptr<iso_image> iso_image::open(const std::string& file, failure* why) {
  std::unique_ptr<block_reader> blocks = block_reader::open(file);
  char block[block_size];
  auto pvd = reinterpret_cast<const iso9660_pvd_t*>(block);
  if (!blocks || !blocks->read(blocks->first() + ISO_PVD_SECTOR, 1, block_size, block) ||
      iso9660_get_pvd_type(pvd) != ISO_VD_PRIMARY ||
      memcmp(pvd->id, ISO_STANDARD_ID, sizeof pvd->id) != 0) {
    *why = failure::image(failure::kind::other, "open image", file,
                          "not a disc image zentraf reads");
    return nullptr;
  }
  const iso9660_dir_t& rec = pvd->root_directory_record;
  iso_extent root{from_733(rec.extent), from_733(rec.size)};
  return std::shared_ptr<iso_image>(new iso_image(std::move(blocks), file, root));
}

bool iso_image::read_blocks(uint32_t lsn, size_t count, size_t need, char* buf) const {
  return count <= UINT32_MAX && blocks_->read(lsn, static_cast<uint32_t>(count), need, buf);
}

// Reads one directory from the extent its parent's record gives, a run of
// blocks at a time, after checking that the extent is one a directory
// can have.
std::shared_ptr<const iso_dir> iso_image::read_dir(iso_extent where, const std::string& path,
                                                   failure* why) {
  uint64_t blocks = (uint64_t{where.size} + block_size - 1) / block_size;
  if (blocks == 0 || blocks > max_dir_blocks || !blocks_->holds(where.lsn, blocks))
    return damaged(why, path, where.lsn, "directory extent out of bounds");
  dir_records records(where);
  for (uint64_t done = 0; done < blocks;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(run_blocks, blocks - done));
    uint64_t at = where.lsn + done;
    if (!read_blocks(static_cast<uint32_t>(at), n, n * block_size, run_.data()))
      return damaged(why, path, at, "unreadable directory");
    for (size_t i = 0; i < n; ++i)
      if (!records.add_block(run_.data() + i * block_size))
        return damaged(why, path, at + i, "damaged directory record");
    done += n;
  }
  std::vector<iso_entry> entries;
  if (!records.finish(&entries))
    return damaged(why, path, where.lsn + blocks - 1, "damaged directory record");
  return std::make_shared<const iso_dir>(std::move(entries));
}

// Each component is looked up in its parent, found in the chain of the
// directories reached last, so that a walk down the tree reads every
// directory once and never goes back to the root for it.  A component
// spelt otherwise that names the same directory keeps it.
std::string iso_image::path_of(std::string_view inner) const {
  return inner.empty() ? file_ : file_ + "/" + std::string(inner);
}

std::shared_ptr<const iso_dir> iso_image::dir(std::string_view path, failure* why) {
  if (chain_.empty()) {
    std::shared_ptr<const iso_dir> root = read_dir(root_, file_, why);
    if (!root) return nullptr;
    chain_.push_back({"", root_, std::move(root)});
  }
  size_t depth = 0;
  for (std::string_view part : components(path)) {
    ++depth;
    if (depth < chain_.size() && chain_[depth].name == part) continue;
    const iso_entry* sub = subdirectory(*chain_[depth - 1].dir, part);
    if (!sub) {
      *why = failure::system("read directory", path_of(path), ENOENT);
      return nullptr;
    }
    iso_extent where = sub->extents.front();
    if (depth < chain_.size() && chain_[depth].where.lsn == where.lsn &&
        chain_[depth].where.size == where.size) {
      chain_[depth].name.assign(part);
      continue;
    }
    std::shared_ptr<const iso_dir> d = read_dir(where, path_of(path), why);
    if (!d) return nullptr;
    chain_.resize(depth);
    chain_.push_back({std::string(part), where, std::move(d)});
  }
  return chain_[depth].dir;
}

std::unique_ptr<byte_source> iso_image::open_file(std::string_view path, failure* why) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view parent = slash == std::string_view::npos ? "" : path.substr(0, slash);
  std::shared_ptr<const iso_dir> d = dir(parent, why);
  if (!d) return nullptr;
  for (const iso_entry* e : d->lookup(name)) {
    if (!(e->attrib & FA_DIREC))
      return std::make_unique<iso_file>(shared_from_this(), e->extents, path_of(path));
  }
  *why = failure::system("open", path_of(path), ENOENT);
  return nullptr;
}
