// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 images: the volume descriptor and the directory records taken
// apart field by field at their fixed places, every field checked before
// it is used; directories listed as DOS lists a CD-ROM, file data read
// block by block.
#include "platform/iso_image.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/dos_rules.h"

namespace {

constexpr size_t run_blocks = 32;  // one read of file data: 64 KiB

// The directories on one path together hold at most 8 MiB of records,
// which is a quarter of a million entries, far more than any CD-ROM
// directory has; what they cost in memory beside their records is a
// quarter of that at most, so that a run stays within 64 MiB of address
// space, of which the libraries take two thirds.  A directory that would
// take the path above it is taken for damage, refused before anything of
// that size is read.
constexpr uint64_t max_path_blocks = 8 * 1024 * 1024 / block_size;

// The volume descriptor in block 16 of the volume: its type in byte 0,
// "CD001" after it, and the root's directory record at byte 156.
constexpr uint32_t pvd_block = 16;
constexpr size_t pvd_root_record = 156;

// A directory record: its length, the first block and size of its extent
// (both-endian: the little-endian half is read), the recording time (years
// since 1900, month, day, hour, minute, second, zone), the flags, and the
// name's length and bytes.
constexpr size_t rec_extent = 2, rec_size = 10, rec_time = 18, rec_flags = 25, rec_name_len = 32,
                 rec_name = 33;
// The volume sequence number, which a single disc does not need and is
// never read here: in the directory's copy of its records it holds the
// place + 1 of the record before it whose name folds alike, 0 for none.
constexpr size_t rec_alike = 28;
// A literal lookup reports at most this many entries whose names fold
// alike, the first in disc order: a disc DOS reads holds no two, and a
// disc of a million would otherwise make every lookup of that name cost a
// million.
constexpr size_t max_alike = 64;
constexpr uint8_t flag_hidden = 0x01, flag_directory = 0x02, flag_more_sections = 0x80;

uint8_t u8(const char* p) { return static_cast<uint8_t>(*p); }
uint32_t le32(const char* p) {
  return uint32_t{u8(p)} | uint32_t{u8(p + 1)} << 8 | uint32_t{u8(p + 2)} << 16 |
         uint32_t{u8(p + 3)} << 24;
}

std::string_view recorded_name(const char* rec) { return {rec + rec_name, u8(rec + rec_name_len)}; }
iso_extent extent_of(const char* rec) { return {le32(rec + rec_extent), le32(rec + rec_size)}; }

// The name DOS shows for a recorded name: the ";1" version and the dot of
// a name without extension ("README.") are not part of it.
std::string_view dos_name(std::string_view recorded) {
  recorded = recorded.substr(0, recorded.find(';'));
  if (!recorded.empty() && recorded.back() == '.') recorded.remove_suffix(1);
  return recorded;
}

// The name of an entry that has been indexed: "." and ".." for the first
// two records.
std::string_view shown_name(std::string_view recorded) {
  if (recorded.size() == 1 && recorded[0] == '\0') return ".";
  if (recorded.size() == 1 && recorded[0] == '\1') return "..";
  return dos_name(recorded);
}

// The "." and ".." records are known by their one byte 0 or 1, which
// counts only as the first and second record of the directory.
int dot_record(std::string_view recorded, size_t position) {
  if (recorded.size() != 1 || (recorded[0] != '\0' && recorded[0] != '\1')) return -1;
  return static_cast<size_t>(recorded[0]) == position ? recorded[0] : 2;
}

// The blocks an extent stands on; an empty one still names its first.
uint64_t blocks_of(iso_extent e) {
  return std::max<uint64_t>(1, (uint64_t{e.size} + block_size - 1) / block_size);
}

// Up to 8 bytes of `name` from `at` as one word, ASCII upper case folded
// to lower all at once, bytes past the end zero: a name is hashed and
// compared a word at a time.  A byte from 0x80 up is left as it is, as
// folded_char leaves it.
uint64_t folded_word(std::string_view name, size_t at) {
  uint64_t x = 0;
  size_t n = std::min<size_t>(8, name.size() - at);
  if (n == 8)
    memcpy(&x, name.data() + at, 8);
  else
    for (size_t i = 0; i < n; ++i) x |= uint64_t{static_cast<unsigned char>(name[at + i])} << (8 * i);
  constexpr uint64_t ones = 0x0101010101010101u;
  uint64_t low7 = x & (0x7f * ones);
  uint64_t from_a = low7 + (0x80 - 'A') * ones;     // top bit set where the byte >= 'A'
  uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;  // and where it is > 'Z'
  uint64_t upper = from_a & ~past_z & ~x & (0x80 * ones);
  return x | (upper >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

// A hash of the folded spelling, from a start drawn once per run, so that
// no directory's names can be chosen to fall on one slot.
uint32_t name_hash(std::string_view name) {
  static const uint64_t basis = 0xcbf29ce484222325u ^ std::random_device{}();
  uint64_t h = basis ^ name.size();
  for (size_t at = 0; at < name.size(); at += 8) {
    h = (h ^ folded_word(name, at)) * 0x9e3779b97f4a7c15u;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool folds_alike(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size(); at += 8)
    if (folded_word(a, at) != folded_word(b, at)) return false;
  return true;
}

std::shared_ptr<const iso_dir> damaged(failure* why, const std::string& path, uint64_t block,
                                       const char* what) {
  *why = failure::image(failure::kind::damaged, "read directory", path,
                        std::string(what) + " at block " + std::to_string(block));
  return nullptr;
}

}  // namespace

// The records in order: a record never crosses a block, and a zero length
// byte ends the records of its block.  Calls `f(place, position, rec)` for
// each record; the records must have been checked.
template <typename F>
void iso_dir::each_entry(F f) const {
  size_t position = 0;
  for (size_t at = 0; at < records_.size();) {
    size_t len = u8(&records_[at]);
    if (len == 0) {
      at = (at / block_size + 1) * block_size;
      continue;
    }
    f(static_cast<uint32_t>(at), position++, &records_[at]);
    at += len;
  }
}

// Checks every record, counting the entries; false with `bad_at` at the
// damage.  A file recorded in sections (the multi-extent flag on all but
// the last) is one entry; its sections must lie apart, as a file's data
// does, so that reading it costs no more than its blocks.
bool iso_dir::check(size_t* bad_at) {
  size_t records = 0;
  bool sections_open = false;
  std::string_view sections_name;
  std::vector<iso_extent> sections;
  auto sections_apart = [&] {
    std::sort(sections.begin(), sections.end(),
              [](iso_extent a, iso_extent b) { return a.lsn < b.lsn; });
    for (size_t i = 1; i < sections.size(); ++i)
      if (sections[i - 1].lsn + blocks_of(sections[i - 1]) > sections[i].lsn) return false;
    return true;
  };
  for (size_t block = 0; block < records_.size(); block += block_size) {
    for (size_t off = 0; off < block_size;) {
      const char* rec = &records_[block + off];
      size_t len = u8(rec);
      if (len == 0) break;
      *bad_at = block + off;
      if (off + len > block_size || len < rec_name + 1 || rec_name + u8(rec + rec_name_len) > len)
        return false;
      std::string_view recorded = recorded_name(rec);
      bool more = u8(rec + rec_flags) & flag_more_sections;
      bool is_dir = u8(rec + rec_flags) & flag_directory;
      ++records;
      if (sections_open) {
        if (recorded != sections_name || is_dir) return false;
        sections.push_back(extent_of(rec));
        if (!more) {
          sections_open = false;
          if (!sections_apart()) return false;
        }
      } else if (more) {
        if (is_dir || dot_record(recorded, records - 1) >= 0) return false;
        sections_open = true;
        sections_name = recorded;
        sections.assign(1, extent_of(rec));
        ++entries_;
      } else {
        ++entries_;
      }
      off += len;
    }
  }
  *bad_at = records_.size() - 1;  // the damage is in how the directory ends
  return records != 0 && !sections_open;
}

// Indexes the first record of each entry DOS shows.  The "." and ".."
// records, first and second, become hidden directories as on a tree; a
// name that is no plain entry is not indexed, and no search reports it.
void iso_dir::index() {
  size_t want = 16;
  while (want < 2 * entries_) want *= 2;
  slots_.assign(want, 0);
  bool continued = false;
  each_entry([&](uint32_t place, size_t position, const char* rec) {
    bool more = u8(rec + rec_flags) & flag_more_sections;
    bool first = !continued;
    continued = more;
    if (!first) return;
    std::string_view recorded = recorded_name(rec);
    int dot = dot_record(recorded, position);
    if (dot == 0 || dot == 1) {
      insert(place, dot == 0 ? "." : "..");
      return;
    }
    if (dot == 2) return;  // out of place: dropped
    std::string_view name = dos_name(recorded);
    if (plain_name(name)) insert(place, name);
  });
  for (uint32_t& slot : slots_) slot = in_disc_order(slot);
}

// The record linked from the one at `place` + 1, as place + 1.
uint32_t iso_dir::alike_after(uint32_t p) const {
  uint32_t next;
  memcpy(&next, &records_[p - 1 + rec_alike], sizeof next);
  return next;
}

void iso_dir::link_alike(uint32_t p, uint32_t next) {
  memcpy(&records_[p - 1 + rec_alike], &next, sizeof next);
}

// Turns the list of names alike that starts at `last` (place + 1 of the
// last in disc order) around, cut after max_alike; returns its new start.
uint32_t iso_dir::in_disc_order(uint32_t last) {
  uint32_t first = 0;
  for (uint32_t p = last; p != 0;) {
    uint32_t before = alike_after(p);
    link_alike(p, first);
    first = p;
    p = before;
  }
  size_t n = 1;
  for (uint32_t p = first; p != 0; p = alike_after(p), ++n)
    if (n == max_alike) link_alike(p, 0);
  return first;
}

// Open addressing with linear probing over the distinct folded names: a
// slot holds the last entry of its name, and each entry's record the one
// before it, so that a directory of many names alike costs one probe path
// and no more memory.
size_t iso_dir::slot_of(std::string_view name) const {
  size_t mask = slots_.size() - 1;
  size_t at = name_hash(name) & mask;
  while (slots_[at] != 0 && !folds_alike(shown_name(recorded_name(&records_[slots_[at] - 1])), name))
    at = (at + 1) & mask;
  return at;
}

void iso_dir::insert(uint32_t place, std::string_view name) {
  uint32_t& slot = slots_[slot_of(name)];
  link_alike(place + 1, slot);
  slot = place + 1;
}

std::unique_ptr<iso_dir> iso_dir::build(std::vector<char> records, iso_extent self,
                                        size_t* bad_block) {
  std::unique_ptr<iso_dir> d(new iso_dir(std::move(records), self));
  size_t bad_at = 0;
  if (!d->check(&bad_at)) {
    *bad_block = bad_at / block_size;
    return nullptr;
  }
  d->index();
  return d;
}

// The names alike in disc order, those spelt as `name` first: two walks
// of a list of at most max_alike.
void iso_dir::lookup(std::string_view name, std::vector<uint32_t>* hits) const {
  hits->clear();
  uint32_t first = slots_[slot_of(name)];
  if (first != 0 && alike_after(first) == 0) {  // one name alike, as a list's nearly always is
    hits->push_back(first - 1);
    return;
  }
  for (bool exact : {true, false})
    for (uint32_t p = first; p != 0; p = alike_after(p))
      if ((shown_name(recorded_name(&records_[p - 1])) == name) == exact) hits->push_back(p - 1);
}

// A literal name goes through the hash table, as every FILES.BBS line is
// looked up that way; a wildcard is matched against every entry, in the
// order of the records.
void iso_dir::find(std::string_view pattern, std::vector<uint32_t>* hits) const {
  if (pattern.find_first_of("*?") == std::string_view::npos) return lookup(pattern, hits);
  hits->clear();
  bool continued = false;
  each_entry([&](uint32_t place, size_t position, const char* rec) {
    bool first = !continued;
    continued = u8(rec + rec_flags) & flag_more_sections;
    if (!first) return;
    std::string_view recorded = recorded_name(rec);
    int dot = dot_record(recorded, position);
    if (dot == 2) return;
    std::string_view name = dot == 0 ? "." : dot == 1 ? ".." : dos_name(recorded);
    if (dot < 0 && !plain_name(name)) return;
    if (dos_match(pattern, name)) hits->push_back(place);
  });
}

void iso_dir::entry(uint32_t place, iso_entry* e) const {
  const char* rec = &records_[place];
  std::string_view recorded = recorded_name(rec);
  uint8_t flags = u8(rec + rec_flags);
  e->attrib = (flags & flag_directory) ? FA_DIREC : FA_RDONLY;
  if (flags & flag_hidden) e->attrib |= FA_HIDDEN;
  // The fields as recorded: DOS shows them without the zone offset.
  const char* t = rec + rec_time;
  pack_dos_fields(1900 + u8(t), u8(t + 1), u8(t + 2), u8(t + 3), u8(t + 4), u8(t + 5), &e->fdate,
                  &e->ftime);
  e->extents.assign(1, extent_of(rec));
  e->name.assign(shown_name(recorded));
  if (recorded.size() == 1 && (recorded[0] == '\0' || recorded[0] == '\1')) {
    e->attrib = FA_DIREC | FA_HIDDEN;
    if (recorded[0] == '\0') e->extents.assign(1, self_);  // the directory as its parent gives it
  } else if (e->name[0] == '.') {
    e->attrib |= FA_HIDDEN;
  }
  // The sections that follow, each in the next record: checked, they are
  // there.
  for (size_t at = place; flags & flag_more_sections;) {
    at += u8(&records_[at]);
    while (records_[at] == 0) at = (at / block_size + 1) * block_size;
    flags = u8(&records_[at] + rec_flags);
    e->extents.push_back(extent_of(&records_[at]));
  }
  e->size = 0;
  for (const iso_extent& x : e->extents) e->size += x.size;
}

// A file's facts decoded where its records stand: the sections follow its
// first record, checked to be there.
void iso_dir::facts(uint32_t place, iso_file_facts* f) const {
  const char* rec = &records_[place];
  uint8_t flags = u8(rec + rec_flags);
  f->name = shown_name(recorded_name(rec));
  f->attrib = (flags & flag_hidden) ? FA_RDONLY | FA_HIDDEN : FA_RDONLY;
  const char* t = rec + rec_time;
  pack_dos_fields(1900 + u8(t), u8(t + 1), u8(t + 2), u8(t + 3), u8(t + 4), u8(t + 5), &f->fdate,
                  &f->ftime);
  f->lsn = le32(rec + rec_extent);
  f->size = le32(rec + rec_size);
  for (size_t at = place; flags & flag_more_sections;) {
    at += u8(&records_[at]);
    while (records_[at] == 0) at = (at / block_size + 1) * block_size;
    flags = u8(&records_[at] + rec_flags);
    f->size += le32(&records_[at] + rec_size);
  }
}

bool iso_dir::find_file(std::string_view name, iso_file_facts* f) const {
  // A file: no directory, no hidden flag, no dot name ("." and ".." are
  // directories).
  auto is_file = [&](uint32_t p) {
    const char* rec = &records_[p - 1];
    return !(u8(rec + rec_flags) & (flag_directory | flag_hidden)) && u8(rec + rec_name) != '.' &&
           !(u8(rec + rec_name_len) == 1 && u8(rec + rec_name) <= 1);
  };
  uint32_t first = slots_[slot_of(name)];
  if (first == 0) return false;
  if (alike_after(first) == 0) {
    if (!is_file(first)) return false;
    facts(first - 1, f);
    return true;
  }
  for (bool exact : {true, false})
    for (uint32_t p = first; p != 0; p = alike_after(p))
      if ((shown_name(recorded_name(&records_[p - 1])) == name) == exact && is_file(p)) {
        facts(p - 1, f);
        return true;
      }
  return false;
}

namespace {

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

// Takes the next component off the front of `path`, passing over empty
// ones; false when none is left.
bool next_component(std::string_view* path, std::string_view* part) {
  while (!path->empty()) {
    size_t slash = path->find('/');
    *part = path->substr(0, slash);
    *path = slash == std::string_view::npos ? std::string_view() : path->substr(slash + 1);
    if (!part->empty()) return true;
  }
  return false;
}

constexpr uint64_t root_owner = UINT64_MAX;

}  // namespace

iso_image::iso_image(std::unique_ptr<block_reader> blocks, std::string file, iso_extent root)
    : blocks_(std::move(blocks)), file_(std::move(file)), root_(root) {
  static uint64_t opened = 0;
  device_ = (uint64_t{1} << 63) | ++opened;  // apart from any device number of a tree
}

// Only the primary volume descriptor is read: DOS sees the primary ISO
// 9660 names even on a disc that also carries Joliet or Rock Ridge ones.
// Everything used of it lies at fixed places inside its block.
std::shared_ptr<iso_image> iso_image::open(const std::string& file, failure* why) {
  std::unique_ptr<block_reader> blocks = block_reader::open(file, why);
  if (!blocks) return nullptr;
  char block[block_size];
  if (!blocks->read(blocks->first() + pvd_block, 1, block_size, block) ||
      block[0] != 1 || memcmp(block + 1, "CD001", 5) != 0) {
    *why = failure::image(failure::kind::other, "open image", file,
                          "not a disc image zentraf reads");
    return nullptr;
  }
  iso_extent root = extent_of(block + pvd_root_record);
  return std::shared_ptr<iso_image>(new iso_image(std::move(blocks), file, root));
}

bool iso_image::read_blocks(uint32_t lsn, size_t count, size_t need, char* buf) const {
  return count <= UINT32_MAX && blocks_->read(lsn, static_cast<uint32_t>(count), need, buf);
}

// Records that `owner` leads to the directory at `where`.  False when
// another record already led to blocks it stands on.  The claims lie in
// two sorted lists: the latest, at most 256, and the others, which the
// latest are merged into when they are full, so that a disc of many
// directories costs n log n and 16 bytes each.
bool iso_image::claim(iso_extent where, uint64_t owner) {
  uint64_t end64 = where.lsn + blocks_of(where);
  uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(end64, UINT32_MAX));
  claimed c{where.lsn, end, owner};
  auto meets = [&](const claimed& o) { return o.lsn < end && where.lsn < o.end; };
  auto same = [&](const claimed& o) { return o.lsn == where.lsn && o.end == end && o.owner == owner; };
  // The one before and the one after in each list are all that can meet it.
  for (const std::vector<claimed>* list : {&claimed_, &new_claims_}) {
    auto it = std::upper_bound(list->begin(), list->end(), c);
    if (it != list->begin() && meets(*(it - 1))) return same(*(it - 1));
    if (it != list->end() && meets(*it)) return same(*it);
  }
  new_claims_.insert(std::upper_bound(new_claims_.begin(), new_claims_.end(), c), c);
  if (new_claims_.size() >= 256) {
    size_t mid = claimed_.size();
    claimed_.insert(claimed_.end(), new_claims_.begin(), new_claims_.end());
    std::inplace_merge(claimed_.begin(), claimed_.begin() + static_cast<std::ptrdiff_t>(mid),
                       claimed_.end());
    new_claims_.clear();
  }
  return true;
}

// Reads one directory from the extent its parent's record gives, in one
// read, after checking that the extent is one a directory can have and
// that the path's directories stay within their bound.  Those deeper than
// `depth` in the chain are let go first: the new one replaces them.
std::shared_ptr<const iso_dir> iso_image::read_dir(iso_extent where, uint64_t owner,
                                                   size_t depth, std::string_view inner,
                                                   failure* why) {
  uint64_t blocks = (uint64_t{where.size} + block_size - 1) / block_size;
  uint64_t above = depth == 0 ? 0 : chain_[depth - 1].path_blocks;
  if (blocks == 0 || !blocks_->holds(where.lsn, blocks))
    return damaged(why, path_of(inner), where.lsn, "directory extent out of bounds");
  if (above + blocks > max_path_blocks)
    return damaged(why, path_of(inner), where.lsn, "directory too large");
  if (!claim(where, owner))
    return damaged(why, path_of(inner), where.lsn, "directory sharing blocks with another");
  chain_.resize(std::min(chain_.size(), depth));
  std::vector<char> records(static_cast<size_t>(blocks) * block_size);
  if (!read_blocks(where.lsn, static_cast<size_t>(blocks), records.size(), records.data()))
    return damaged(why, path_of(inner), where.lsn, "unreadable directory");
  size_t bad_block = 0;
  std::unique_ptr<iso_dir> d = iso_dir::build(std::move(records), where, &bad_block);
  if (!d) return damaged(why, path_of(inner), where.lsn + bad_block, "damaged directory record");
  return std::shared_ptr<const iso_dir>(std::move(d));
}

// Each component is looked up in its parent, found in the chain of the
// directories reached last, so that a walk down the tree reads every
// directory once and never goes back to the root for it.  A component
// spelt otherwise that names the same directory keeps it, and a record
// leading back to a directory on the path (a loop) gets that one.
std::string iso_image::path_of(std::string_view inner) const {
  return inner.empty() ? file_ : file_ + "/" + std::string(inner);
}

std::shared_ptr<const iso_dir> iso_image::dir(std::string_view path, failure* why) {
  if (chain_.empty()) {
    std::shared_ptr<const iso_dir> root = read_dir(root_, root_owner, 0, "", why);
    if (!root) return nullptr;
    chain_.push_back({"", root_, std::move(root), blocks_of(root_)});
  }
  size_t depth = 0;
  std::string_view rest = path, part;
  while (next_component(&rest, &part)) {
    ++depth;
    if (depth < chain_.size() && chain_[depth].name == part) continue;
    const iso_dir& parent = *chain_[depth - 1].dir;
    parent.lookup(part, &hits_);
    uint32_t place = 0;
    bool found = false;
    for (uint32_t at : hits_) {
      parent.entry(at, &found_);
      if (found_.attrib & FA_DIREC) {
        place = at;
        found = true;
        break;
      }
    }
    if (!found) {
      *why = failure::system("read directory", path_of(path), ENOENT);
      return nullptr;
    }
    iso_extent where = found_.extents.front();
    if (depth < chain_.size() && chain_[depth].where.lsn == where.lsn &&
        chain_[depth].where.size == where.size) {
      chain_[depth].name.assign(part);
      continue;
    }
    std::shared_ptr<const iso_dir> d;
    for (size_t i = 0; i < depth && !d; ++i)
      if (chain_[i].where.lsn == where.lsn && chain_[i].where.size == where.size) d = chain_[i].dir;
    uint64_t path_blocks = chain_[depth - 1].path_blocks;  // a loop adds nothing
    if (!d) {
      uint64_t owner = uint64_t{chain_[depth - 1].where.lsn} << 32 | place;
      d = read_dir(where, owner, depth, path, why);
      if (!d) return nullptr;
      path_blocks += blocks_of(where);
    }
    chain_.resize(depth);
    chain_.push_back({std::string(part), where, std::move(d), path_blocks});
  }
  return chain_[depth].dir;
}

std::unique_ptr<byte_source> iso_image::open_file(std::string_view path, failure* why) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view parent = slash == std::string_view::npos ? "" : path.substr(0, slash);
  std::shared_ptr<const iso_dir> d = dir(parent, why);
  if (!d) return nullptr;
  d->lookup(name, &hits_);
  for (uint32_t at : hits_) {
    d->entry(at, &found_);
    if (!(found_.attrib & FA_DIREC))
      return std::make_unique<iso_file>(shared_from_this(), found_.extents, path_of(path));
  }
  *why = failure::system("open", path_of(path), ENOENT);
  return nullptr;
}
