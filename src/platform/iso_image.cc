// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 images: the volume descriptors and the directory records taken
// apart field by field at their fixed places, every field checked before
// it is used; directories listed as a mount or DOS lists a CD-ROM, file
// data read block by block.
#include "platform/iso_image.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/dos_rules.h"
#include "platform/joliet.h"
#include "platform/rock_ridge.h"
#include "platform/volume_descriptor.h"

// A name read and folded a word at a time, bytes past its end zero: a
// name is folded and hashed once, then compared word by word.  No recorded
// name is longer than a record's length byte allows.
struct folded_name {
  static constexpr size_t max = 255;
  size_t size = 0;
  uint32_t hash = 0;               // of the folded spelling
  uint64_t words[(max + 7) / 8];   // as spelt
  uint64_t folded[(max + 7) / 8];  // and folded
};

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

// A volume descriptor's root directory record, at the same place in the
// primary and in a supplementary one.
constexpr size_t vd_root_record = 156;
// The descriptors after the primary one looked at for Joliet's, up to the
// set terminator: a disc has two or three.
constexpr uint32_t max_descriptors = 32;

using iso_rec::u8;
using iso_rec::le32;
using iso_rec::recorded_name;
constexpr size_t rec_extent = iso_rec::extent, rec_size = iso_rec::size, rec_time = iso_rec::time,
                 rec_flags = iso_rec::flags, rec_name_len = iso_rec::name_len,
                 rec_name = iso_rec::name;
// Fields a single disc does not need and that are never read here, which
// the directory's copy of its records puts to its own use.  The volume
// sequence number holds the place + 1 of the next entry whose shown name
// folds alike, the entries alike forming a ring in disc order; the
// big-endian copy of the size the same for the ring of primary names.  The
// file unit size holds the length of the primary name of an indexed
// entry's first record, 0 for any other record or when the recorded name
// is no name (no indexed name is empty).  The interleave gap holds the
// length of the entry's other name, 0 for none, and the big-endian copy of
// the extent's block the place of that name in the directory's names.
constexpr size_t rec_alike = 28, rec_primary_alike = 14, rec_shown_len = 26, rec_other_len = 27,
                 rec_other_at = 6;
// An entry's place + 1 fits in the low bits of a hash slot, the top bits
// of its name's hash in the rest, so that a probe passes over another name
// without reading its record.
constexpr unsigned place_bits = 24;
constexpr uint32_t place_mask = (uint32_t{1} << place_bits) - 1;
// A literal lookup reports at most this many entries whose names fold
// alike, the first in disc order: a disc DOS reads holds no two, and a
// disc of a million would otherwise make every lookup of that name cost a
// million.
constexpr size_t max_alike = 64;
constexpr uint8_t flag_hidden = iso_rec::flag_hidden, flag_directory = iso_rec::flag_directory,
                  flag_more_sections = iso_rec::flag_more_sections;

iso_extent extent_of(const char* rec) { return {le32(rec + rec_extent), le32(rec + rec_size)}; }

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

// Names are scanned, hashed and compared 8 bytes at a time, each word
// read as little-endian whatever the machine, so that byte i of a name is
// bits 8i to 8i+7.
constexpr uint64_t ones = 0x0101010101010101u, highs = 0x80 * ones;

[[gnu::always_inline]] inline uint64_t le64(const char* p) {
  uint64_t x;
  memcpy(&x, p, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// The directory's copy of its records ends in this many zero bytes, so
// that the last word of a name in it can be read whole.
constexpr size_t name_slack = 8;

// "." and ".." as the names of the first two records, followed by bytes
// that can be read as a record's name can.
constexpr char dot_names[name_slack + 2] = "..";

// Word `at` of the `n` bytes at `p`, bytes past the end zero.  A padded
// name (a record's, or dot_names) is read a whole word at a time; any
// other never outside its bytes, the tail of a short one by overlapping
// reads within it.
template <bool padded>
[[gnu::always_inline]] inline uint64_t word_of(const char* p, size_t n, size_t at) {
  size_t rest = n - at;
  if (rest >= 8) return le64(p + at);
  if constexpr (padded) {
    return le64(p + at) & ~(~uint64_t{0} << (8 * rest));
  } else {
    if (n >= 8) return le64(p + n - 8) >> (8 * (8 - rest));
    if (n >= 4) return le32(p) | uint64_t{le32(p + n - 4)} << (8 * (n - 4));
    return u8(p) | uint64_t{u8(p + n / 2)} << (8 * (n / 2)) |
           uint64_t{u8(p + n - 1)} << (8 * (n - 1));
  }
}

// A high bit set in each byte of `x` that is zero, and perhaps in bytes
// above a zero one: the lowest set is exact, and none is set when no byte
// is zero.
[[gnu::always_inline]] inline uint64_t zero_bytes(uint64_t x) { return (x - ones) & ~x & highs; }

// A word with ASCII upper case folded to lower all at once.  A byte from
// 0x80 up is left as it is, as folded_char leaves it.
[[gnu::always_inline]] inline uint64_t folded_word(uint64_t x) {
  uint64_t low7 = x & (0x7f * ones);
  uint64_t from_a = low7 + (0x80 - 'A') * ones;     // top bit set where the byte >= 'A'
  uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;  // and where it is > 'Z'
  uint64_t upper = from_a & ~past_z & ~x & highs;
  return x | (upper >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

// The start of every name hash, drawn once per run, so that no
// directory's names can be chosen to fall on one slot.
uint64_t run_seed() {
  static const uint64_t seed = 0xcbf29ce484222325u ^ std::random_device{}();
  return seed;
}

// Folds `name` into `f` and hashes its folded spelling from `seed` into
// `f->hash`, in one pass; false when it is longer than any recorded name.
template <bool padded>
[[gnu::always_inline]] inline bool fold(std::string_view name, uint64_t seed, folded_name* f) {
  if (name.size() > folded_name::max) return false;
  f->size = name.size();
  uint64_t h = seed ^ name.size();
  for (size_t at = 0; at < name.size(); at += 8) {
    uint64_t x = word_of<padded>(name.data(), name.size(), at), folded = folded_word(x);
    f->words[at / 8] = x;
    f->folded[at / 8] = folded;
    h = (h ^ folded) * 0x9e3779b97f4a7c15u;
    h ^= h >> 29;
  }
  f->hash = static_cast<uint32_t>(h ^ (h >> 32));
  return true;
}

// True when the padded name `a` folds as `f`; a word spelt the same is
// not folded.
[[gnu::always_inline]] inline bool folds_as(std::string_view a, const folded_name& f) {
  if (a.size() != f.size) return false;
  for (size_t at = 0; at < a.size(); at += 8) {
    uint64_t x = word_of<true>(a.data(), a.size(), at);
    if (x != f.words[at / 8] && folded_word(x) != f.folded[at / 8]) return false;
  }
  return true;
}

// The name DOS shows for a recorded name, padded, or an empty one when
// that is no plain entry (as plain_name has it).  The ";1" version and the
// dot of a name without extension ("README.") are not part of it.  One
// pass a word at a time looks for the first ";" and for "/", "\" and NUL
// before it.
[[gnu::always_inline]] inline std::string_view shown_plain_name(std::string_view recorded) {
  const char* p = recorded.data();
  size_t n = recorded.size(), len = n;
  for (size_t at = 0; at < n; at += 8) {
    uint64_t x = le64(p + at);
    if (n - at < 8) x |= ~uint64_t{0} << (8 * (n - at));  // past the end: 0xff, none of them
    uint64_t semi = zero_bytes(x ^ (';' * ones));
    uint64_t path = zero_bytes(x) | zero_bytes(x ^ ('/' * ones)) | zero_bytes(x ^ ('\\' * ones));
    if ((semi | path) == 0) continue;
    if (path != 0 && (semi == 0 || std::countr_zero(path) < std::countr_zero(semi))) return {};
    len = at + static_cast<size_t>(std::countr_zero(semi)) / 8;
    break;
  }
  if (len > 0 && p[len - 1] == '.') --len;
  if (len == 0 || (p[0] == '.' && (len == 1 || (len == 2 && p[1] == '.')))) return {};
  return {p, len};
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
  for (size_t at = 0; at < bytes_;) {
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
  for (size_t block = 0; block < bytes_; block += block_size) {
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
  *bad_at = bytes_ - 1;  // the damage is in how the directory ends
  return records != 0 && !sections_open;
}

[[gnu::always_inline]] inline bool iso_dir::indexed(uint32_t place) const {
  const char* rec = &records_[place];
  return u8(rec + rec_shown_len) != 0 || u8(rec + rec_other_len) != 0;
}

// The primary name of an indexed entry, from the length its record holds:
// "." and ".." for the first two records.
[[gnu::always_inline]] inline std::string_view iso_dir::primary(uint32_t place) const {
  const char* rec = &records_[place];
  bool dot = u8(rec + rec_name_len) == 1 && u8(rec + rec_name) <= 1;
  return {dot ? dot_names : rec + rec_name, u8(rec + rec_shown_len)};
}

// The name an indexed entry shows: its other name, else its primary one.
[[gnu::always_inline]] inline std::string_view iso_dir::shown(uint32_t place) const {
  const char* rec = &records_[place];
  if (size_t n = u8(rec + rec_other_len)) {
    uint32_t at;
    memcpy(&at, rec + rec_other_at, sizeof at);
    return {names_.data() + at, n};
  }
  return primary(place);
}

template <bool by_primary>
[[gnu::always_inline]] inline std::string_view iso_dir::key(uint32_t place) const {
  return by_primary ? primary(place) : shown(place);
}

// The entry linked from the one at `p` (a place + 1), as place + 1.
template <bool by_primary>
[[gnu::always_inline]] inline uint32_t iso_dir::alike_after(uint32_t p) const {
  uint32_t next;
  memcpy(&next, &records_[p - 1 + (by_primary ? rec_primary_alike : rec_alike)], sizeof next);
  return next;
}

template <bool by_primary>
[[gnu::always_inline]] inline void iso_dir::link_alike(uint32_t p, uint32_t next) {
  memcpy(&records_[p - 1 + (by_primary ? rec_primary_alike : rec_alike)], &next, sizeof next);
}

// Open addressing with linear probing over the distinct folded names: a
// slot holds the last entry of its name in disc order, tagged with its
// hash, and each entry's record the next entry alike, the last the first;
// so a directory of many names alike costs one probe path and no more
// memory.  The slot of the name folded as `f`, whose hash is `hash`, or
// the free one where it would go.
template <bool by_primary>
[[gnu::always_inline]] inline size_t iso_dir::slot_of(const folded_name& f, uint32_t hash) const {
  const std::vector<uint32_t>& slots = by_primary ? primary_slots_ : slots_;
  uint32_t tag = hash & ~place_mask;
  size_t mask = slots.size() - 1;
  size_t at = hash & mask;
  for (uint32_t s; (s = slots[at]) != 0; at = (at + 1) & mask)
    if ((s & ~place_mask) == tag && folds_as(key<by_primary>((s & place_mask) - 1), f)) break;
  return at;
}

// Adds the entry at `place`, its name folded as `f`, after the others
// alike: in disc order, as the records are indexed.
template <bool by_primary>
[[gnu::always_inline]] inline void iso_dir::insert(uint32_t place, const folded_name& f) {
  uint32_t hash = f.hash;
  uint32_t& slot = (by_primary ? primary_slots_ : slots_)[slot_of<by_primary>(f, hash)];
  uint32_t p = place + 1;
  if (slot == 0) {
    link_alike<by_primary>(p, p);
  } else {
    uint32_t last = slot & place_mask;
    link_alike<by_primary>(p, alike_after<by_primary>(last));
    link_alike<by_primary>(last, p);
  }
  slot = (hash & ~place_mask) | p;
}

// Indexes the first record of each entry a search reports, noting the
// length of its primary name and the place of its other name in the
// record.  The "." and ".." records, first and second, become hidden
// directories as on a tree; an entry with no name that can stand as one
// is not indexed, and no search reports it.  Entries whose primary name
// folds otherwise than their shown one go into the second table once the
// first is built, so that it is sized by what it holds.
void iso_dir::index(record_names* names, bool lookups) {
  size_t want = 16;
  while (lookups && want < 2 * entries_) want *= 2;
  slots_.assign(want, 0);
  seed_ = run_seed();
  names_.assign(name_slack, '\0');
  if (names) names->begin(bytes_ / block_size);
  bool recorded_too = !names || names->recorded_names_too();
  bool roles = names && names->has_roles();
  std::vector<uint32_t> by_primary;  // places whose primary name differs
  std::string other;
  bool continued = false;
  size_t position = 0;
  for (size_t at = 0; at < bytes_;) {  // as each_entry, in one loop with the insertion
    char* rec = &records_[at];
    size_t len = u8(rec);
    if (len == 0) {
      at = (at / block_size + 1) * block_size;
      continue;
    }
    bool first = !continued;
    continued = u8(rec + rec_flags) & flag_more_sections;
    rec[rec_shown_len] = 0;
    rec[rec_other_len] = 0;
    if (first) {
      std::string_view recorded = recorded_name(rec), name;
      int dot = dot_record(recorded, position);
      if (dot == 0 || dot == 1) {
        name = {dot_names, dot == 0 ? 1u : 2u};
      } else if (dot < 0) {
        if (recorded_too) name = shown_plain_name(recorded);
        if (names && names->name(rec, &other)) add_other_name(rec, other);
        if (roles && names->role.what != record_role::plain) take_role(rec, names->role, &name);
      }
      rec[rec_shown_len] = static_cast<char>(name.size());
      uint32_t place = static_cast<uint32_t>(at);
      if (lookups && indexed(place)) {  // else out of place or no plain entry: dropped
        folded_name f;
        fold<true>(shown(place), seed_, &f);  // no shown name is too long
        insert<false>(place, f);
        if (u8(rec + rec_other_len) != 0 && !name.empty() && !folds_as(name, f))
          by_primary.push_back(place);
      }
    }
    ++position;
    at += len;
  }
  index_by_primary(by_primary);
}

// A record that stands for something else, as `role` says: one passed
// over is indexed by neither name, and no search reports it; a directory
// relocated elsewhere becomes the record of that directory, its extent and
// time those of the directory's "." record, so that the tree shows it
// where it was; a link keeps its names and its target, which the image
// follows when a search reports it (the targets of one directory take at
// most as many bytes as its records: past that, a link leads nowhere).  A
// file in sections is never one.
void iso_dir::take_role(char* rec, const record_role& role, std::string_view* name) {
  bool sections = u8(rec + rec_flags) & flag_more_sections;
  if (role.what == record_role::relocated && !sections) {
    for (int i = 0; i < 4; ++i) {
      rec[rec_extent + i] = static_cast<char>(role.lsn >> (8 * i));
      rec[rec_size + i] = static_cast<char>(role.size >> (8 * i));
    }
    memcpy(rec + rec_time, role.time, sizeof role.time);
    rec[rec_flags] = static_cast<char>(u8(rec + rec_flags) | flag_directory);
    return;
  }
  if (role.what == record_role::symlink && !sections && !(u8(rec + rec_flags) & flag_directory)) {
    link_at l{static_cast<uint32_t>(rec - records_.data()),
              static_cast<uint32_t>(link_targets_.size()), 0};
    if (link_targets_.size() + role.link.size() <= bytes_) {
      link_targets_.append(role.link);
      l.size = static_cast<uint32_t>(role.link.size());
    }
    links_.push_back(l);
    return;
  }
  *name = {};
  rec[rec_other_len] = 0;
}

std::optional<std::string_view> iso_dir::link(uint32_t place) const {
  auto it = std::lower_bound(links_.begin(), links_.end(), place,
                             [](const link_at& l, uint32_t p) { return l.place < p; });
  if (it == links_.end() || it->place != place) return std::nullopt;
  return std::string_view(link_targets_).substr(it->at, it->size);
}

// The table by primary name, of the entries at `places`, sized by them.
void iso_dir::index_by_primary(const std::vector<uint32_t>& places) {
  if (places.empty()) return;
  size_t want = 16;
  while (want < 2 * places.size()) want *= 2;
  primary_slots_.assign(want, 0);
  for (uint32_t place : places) {
    folded_name f;
    fold<true>(primary(place), seed_, &f);
    insert<true>(place, f);
  }
}

namespace {

// A file of a directory known by its data: its first block and size.
struct file_key {
  uint32_t lsn, size, place;
  bool operator<(const file_key& o) const { return lsn != o.lsn ? lsn < o.lsn : size < o.size; }
};

// Whether the indexed record `rec` is a file with data: not a directory,
// not "." or "..", of a size that gives it blocks of its own.
bool file_with_data(const char* rec) {
  return !(u8(rec + rec_flags) & flag_directory) &&
         !(u8(rec + rec_name_len) == 1 && u8(rec + rec_name) <= 1) && le32(rec + rec_size) != 0;
}

}  // namespace

void iso_dir::subdirs(std::vector<subdir>* out) const {
  out->clear();
  each_entry([&](uint32_t place, size_t, const char* rec) {
    if (u8(rec + rec_shown_len) != 0 && (u8(rec + rec_flags) & flag_directory) &&
        !(u8(rec + rec_name_len) == 1 && u8(rec + rec_name) <= 1))
      out->push_back({place, primary(place), extent_of(rec)});
  });
}

size_t iso_dir::files() const {
  size_t n = 0;
  each_entry([&](uint32_t place, size_t, const char* rec) {
    if (indexed(place) && file_with_data(rec)) ++n;
  });
  return n;
}

// A file without data has no block of its own to be known by, and one
// whose block and size the partner records twice is not known either.  The
// primary name goes where the recorded one stood, which a Joliet record
// does not need once its name is read: a name of at most its length.
size_t iso_dir::take_primary_names(const iso_dir& partner) {
  std::vector<file_key> keys;
  partner.each_entry([&](uint32_t place, size_t, const char* rec) {
    if (u8(rec + rec_shown_len) != 0 && file_with_data(rec))
      keys.push_back({le32(rec + rec_extent), le32(rec + rec_size), place});
  });
  std::sort(keys.begin(), keys.end());
  size_t taken = 0;
  std::vector<uint32_t> by_primary;
  each_entry([&](uint32_t place, size_t, const char*) {
    char* rec = &records_[place];
    if (!indexed(place) || u8(rec + rec_shown_len) != 0 || !file_with_data(rec)) return;
    file_key want{le32(rec + rec_extent), le32(rec + rec_size), 0};
    auto [from, to] = std::equal_range(keys.begin(), keys.end(), want);
    if (to - from != 1) return;
    std::string_view name = partner.primary(from->place);
    if (name.size() > u8(rec + rec_name_len)) return;
    ++taken;
    memcpy(rec + rec_name, name.data(), name.size());
    rec[rec_shown_len] = static_cast<char>(name.size());
    folded_name f;
    fold<true>(name, seed_, &f);
    if (!folds_as(shown(place), f)) by_primary.push_back(place);
  });
  index_by_primary(by_primary);
  return taken;
}

// Keeps `name` as the other name of the record `rec`: its length and its
// place in names_, which ends in zero bytes so that its last word can be
// read whole.  A directory's other names take at most as many bytes as its
// records: past that, a record that leads to continuation areas for its
// name keeps its primary one.
void iso_dir::add_other_name(char* rec, std::string_view name) {
  if (names_.size() + name.size() > bytes_ + name_slack) return;
  uint32_t at = static_cast<uint32_t>(names_.size() - name_slack);
  names_.resize(at);
  names_.append(name);
  names_.append(name_slack, '\0');
  rec[rec_other_len] = static_cast<char>(name.size());
  memcpy(rec + rec_other_at, &at, sizeof at);
}

std::unique_ptr<iso_dir> iso_dir::build(record_bytes records, iso_extent self,
                                        record_names* names, size_t* bad_block, bool lookups) {
  std::unique_ptr<iso_dir> d(new iso_dir(std::move(records), self));
  d->bytes_ = d->records_.size();
  d->records_.resize(d->bytes_ + name_slack);
  std::fill(d->records_.begin() + static_cast<std::ptrdiff_t>(d->bytes_), d->records_.end(), 0);
  size_t bad_at = 0;
  if (d->bytes_ > place_mask) {  // far above any directory an image may hold
    *bad_block = place_mask / block_size;
    return nullptr;
  }
  if (!d->check(&bad_at)) {
    *bad_block = bad_at / block_size;
    return nullptr;
  }
  d->index(names, lookups);
  return d;
}

template <bool by_primary, typename F>
[[gnu::always_inline]] inline bool iso_dir::ring_alike(const folded_name& folded,
                                                       std::string_view name, F& f) const {
  uint32_t s = (by_primary ? primary_slots_ : slots_)[slot_of<by_primary>(folded, folded.hash)];
  if (s == 0) return false;
  uint32_t last = s & place_mask, first = alike_after<by_primary>(last);
  if (first == last) return f(last);
  for (bool exact : {true, false}) {
    uint32_t p = first;
    for (size_t n = 0; n < max_alike; ++n, p = alike_after<by_primary>(p)) {
      if ((key<by_primary>(p - 1) == name) == exact && f(p)) return true;
      if (p == last) break;
    }
  }
  return false;
}

// Calls `f(p)` for the entries alike in lookup's order, those spelt as
// `name` first, the others in disc order, of the first max_alike, until
// it returns true: by shown name, then by primary name.  Two walks of a
// ring at most, one for a name with no other alike, as a list's nearly
// always is.
template <typename F>
void iso_dir::each_alike(std::string_view name, F f) const {
  folded_name folded;
  if (!fold<false>(name, seed_, &folded)) return;
  if (ring_alike<false>(folded, name, f) || primary_slots_.empty()) return;
  ring_alike<true>(folded, name, f);
}

void iso_dir::lookup(std::string_view name, std::vector<uint32_t>* hits) const {
  hits->clear();
  each_alike(name, [&](uint32_t p) {
    hits->push_back(p - 1);
    return false;
  });
}

// A literal name goes through the hash tables, as every FILES.BBS line is
// looked up that way; a wildcard is matched against every entry, in the
// order of the records.
void iso_dir::find(std::string_view pattern, std::vector<uint32_t>* hits, bool dirs_only) const {
  if (pattern.find_first_of("*?") == std::string_view::npos) return lookup(pattern, hits);
  hits->clear();
  each_entry([&](uint32_t place, size_t, const char* rec) {
    if (!indexed(place)) return;
    if (dirs_only && !(u8(rec + rec_flags) & flag_directory) && !(has_links() && link(place)))
      return;
    if (dos_match(pattern, shown(place)) ||
        (u8(rec + rec_other_len) != 0 && u8(rec + rec_shown_len) != 0 &&
         dos_match(pattern, primary(place))))
      hits->push_back(place);
  });
}

// The one decoder of an entry's records: its shown name, attributes, date
// and size, and with `extents` each section's extent.  The sections follow
// the first record, checked to be there.
template <bool with_extents>
void iso_dir::decode(uint32_t place, iso_file_facts* f, std::vector<iso_extent>* extents) const {
  const char* rec = &records_[place];
  uint8_t flags = u8(rec + rec_flags);
  f->name = shown(place);
  f->attrib = (flags & flag_directory) ? FA_DIREC : FA_RDONLY;
  if (flags & flag_hidden) f->attrib |= FA_HIDDEN;
  // The fields as recorded: DOS shows them without the zone offset.
  const char* t = rec + rec_time;
  pack_dos_fields(1900 + u8(t), u8(t + 1), u8(t + 2), u8(t + 3), u8(t + 4), u8(t + 5), &f->fdate,
                  &f->ftime);
  f->lsn = le32(rec + rec_extent);
  f->place = place;
  f->size = le32(rec + rec_size);
  if constexpr (with_extents) extents->assign(1, extent_of(rec));
  for (size_t at = place; flags & flag_more_sections;) {
    at += u8(&records_[at]);
    while (records_[at] == 0) at = (at / block_size + 1) * block_size;
    flags = u8(&records_[at] + rec_flags);
    f->size += le32(&records_[at] + rec_size);
    if constexpr (with_extents) extents->push_back(extent_of(&records_[at]));
  }
}

void iso_dir::entry(uint32_t place, iso_entry* e) const {
  iso_file_facts f;
  decode<true>(place, &f, &e->extents);
  e->name.assign(f.name);
  e->attrib = attrib(place);
  e->fdate = f.fdate;
  e->ftime = f.ftime;
  e->size = f.size;
  const char* rec = &records_[place];
  if (u8(rec + rec_name_len) == 1 && u8(rec + rec_name) == 0)
    e->extents.assign(1, self_);  // the directory as its parent gives it
}

iso_extent iso_dir::first_extent(uint32_t place) const {
  const char* rec = &records_[place];
  if (u8(rec + rec_name_len) == 1 && u8(rec + rec_name) == 0) return self_;
  return extent_of(rec);
}

// "." and ".." are hidden directories, as on a tree, and so is any entry
// whose shown name starts with a dot.
uint8_t iso_dir::attrib(uint32_t place) const {
  const char* rec = &records_[place];
  if (u8(rec + rec_name_len) == 1 && u8(rec + rec_name) <= 1) return FA_DIREC | FA_HIDDEN;
  uint8_t flags = u8(rec + rec_flags);
  uint8_t a = (flags & flag_directory) ? FA_DIREC : FA_RDONLY;
  std::string_view name = shown(place);
  if ((flags & flag_hidden) || (!name.empty() && name[0] == '.')) a |= FA_HIDDEN;
  return a;
}

bool iso_dir::find_file(std::string_view name, iso_file_facts* f) const {
  // A file: no directory, no hidden flag, no dot name ("." and ".." are
  // directories).
  bool found = false;
  each_alike(name, [&](uint32_t p) {
    const char* rec = &records_[p - 1];
    if ((u8(rec + rec_flags) & (flag_directory | flag_hidden)) || shown(p - 1)[0] == '.' ||
        (u8(rec + rec_name_len) == 1 && u8(rec + rec_name) <= 1))
      return false;
    decode<false>(p - 1, f, nullptr);
    return found = true;
  });
  return found;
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
      long got = fetch(block(), 1, why);
      if (got < 0) return -1;
      pos_ = 0;
      end_ = static_cast<size_t>(got);
    }
    size_t n = std::min(size, end_ - pos_);
    memcpy(buf, block_.get() + pos_, n);
    pos_ += n;
    done_ += n;
    return static_cast<long>(n);
  }

  // Finds the extent that holds the new place and its block; the part of
  // that block before the place is read and passed over.  Staying in place
  // keeps the block at hand.
  int64_t size() override {
    uint64_t total = 0;
    for (const iso_extent& x : extents_) total += x.size;
    return failed_ ? -1 : static_cast<int64_t>(total);
  }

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
        long got = fetch(block(), 1, &why);
        if (got < 0) return -1;
        end_ = static_cast<size_t>(got);
        pos_ = in_block;
      }
      break;
    }
    return static_cast<int64_t>(done_);
  }

 private:
  // The block for small reads, made on the first: a list is read in
  // whole blocks, and a file opened costs no room of a block.
  char* block() {
    if (!block_) block_ = std::make_unique<char[]>(block_size);
    return block_.get();
  }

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
  std::unique_ptr<char[]> block_;  // a block for reads smaller than one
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

constexpr uint64_t root_owner = UINT64_MAX, partner_root_owner = UINT64_MAX - 1;

}  // namespace

iso_image::iso_image(std::unique_ptr<block_reader> blocks, std::string file, iso_extent root)
    : blocks_(std::move(blocks)), file_(std::move(file)), root_(root) {
  static uint64_t opened = 0;
  device_ = (uint64_t{1} << 63) | ++opened;  // apart from any device number of a tree
}

// The primary volume descriptor is the one block_reader checked when it
// found the track; everything used of it lies at fixed places inside its
// block.
std::shared_ptr<iso_image> iso_image::open(const std::string& file, failure* why,
                                           image_names names) {
  std::unique_ptr<block_reader> blocks = block_reader::open(file, why);
  if (!blocks) return nullptr;
  const char* pvd = blocks->descriptor();
  if (!pvd) {
    *why = failure::image(failure::kind::other, "open image", file,
                          "not a disc image zentraf reads");
    return nullptr;
  }
  iso_extent root = extent_of(pvd + vd_root_record);
  std::shared_ptr<iso_image> image(new iso_image(std::move(blocks), file, root));
  image->choose_names(names);
  return image;
}

// Rock Ridge names are known by the SP entry of the root's "." record,
// the first record of its first block; Joliet names by a supplementary
// descriptor after the primary one, whose root then takes the primary
// root's place, as a mount takes it.  A block that cannot be read here
// counts as one that shows neither: the walk meets it again and says so.
void iso_image::choose_names(image_names names) {
  if (names == image_names::primary) return;
  char block[block_size];
  if (blocks_->holds(root_.lsn, 1) && read_blocks(root_.lsn, 1, block_size, block)) {
    size_t len = u8(block);
    if (len > rec_name && rec_name + u8(block + rec_name_len) <= len) {
      if (std::optional<uint8_t> skip = susp_skip(iso_rec::system_use(block))) {
        const block_reader* reader = blocks_.get();
        other_names_ = std::make_unique<rock_ridge_names>(*skip, [reader](uint32_t lsn, char* buf) {
          return reader->read(lsn, 1, block_size, buf);
        });
        return;
      }
    }
  }
  uint32_t first = blocks_->first() + descriptor_block + 1;
  for (uint32_t lsn = first; lsn < first + max_descriptors && blocks_->holds(lsn, 1); ++lsn) {
    if (!read_blocks(lsn, 1, block_size, block) || u8(block) == vd_terminator) break;
    if (is_joliet_descriptor(block)) {
      primary_root_ = root_;
      root_ = extent_of(block + vd_root_record);
      joliet_ = true;
      other_names_ = std::make_unique<joliet_names>();
      return;
    }
  }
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
  // The one before and the one after in each list are all that can meet
  // it, and only blocks marked claimed need that search.
  if (marked(where.lsn, end, false)) {
    for (const std::vector<claimed>* list : {&claimed_, &new_claims_}) {
      auto it = std::upper_bound(list->begin(), list->end(), c);
      if (it != list->begin() && meets(*(it - 1))) return same(*(it - 1));
      if (it != list->end() && meets(*it)) return same(*it);
    }
  }
  marked(where.lsn, end, true);
  new_claims_.insert(std::upper_bound(new_claims_.begin(), new_claims_.end(), c), c);
  if (new_claims_.size() >= 256) {
    size_t mid = claimed_.size();
    claimed_.insert(claimed_.end(), new_claims_.begin(), new_claims_.end());
    if (mid > 0 && claimed_[mid] < claimed_[mid - 1])
      std::inplace_merge(claimed_.begin(), claimed_.begin() + static_cast<std::ptrdiff_t>(mid),
                         claimed_.end());
    new_claims_.clear();
  }
  return true;
}

// Whether any of blocks [lsn, end) of the data track is marked claimed,
// or with `mark` marks them.  A bit stands for a run of blocks, as many as
// keep the bits of a whole track within 256 KiB: a clear bit is a sure
// answer without touching the claims, which the walk would otherwise
// search once a directory, in memory long gone cold.
bool iso_image::marked(uint32_t lsn, uint32_t end, bool mark) {
  constexpr uint64_t max_bits = uint64_t{1} << 21;
  if (claimed_bits_.empty()) {
    uint64_t track = uint64_t{blocks_->end()} - blocks_->first();
    while ((track >> claimed_shift_) >= max_bits) ++claimed_shift_;
    claimed_bits_.assign(static_cast<size_t>((track >> claimed_shift_) / 64 + 1), 0);
  }
  uint64_t from = (lsn - blocks_->first()) >> claimed_shift_;
  uint64_t to = (end - 1 - blocks_->first()) >> claimed_shift_;
  bool any = false;
  for (uint64_t bit = from; bit <= to; ++bit) {
    uint64_t& word = claimed_bits_[static_cast<size_t>(bit / 64)];
    any |= (word >> (bit % 64)) & 1;
    if (mark) word |= uint64_t{1} << (bit % 64);
  }
  return any;
}

// Reads one directory from the extent its parent's record gives, in one
// read, after checking that the extent is one a directory can have and
// that the path's directories stay within their bound.  Those deeper than
// `depth` in the chain are let go first: the new one replaces them.
std::shared_ptr<const iso_dir> iso_image::read_dir(iso_extent where, uint64_t owner,
                                                   size_t depth, std::string_view inner,
                                                   failure* why, partner_search* partner) {
  uint64_t blocks = (uint64_t{where.size} + block_size - 1) / block_size;
  uint64_t above = depth == 0 ? 0 : chain_[depth - 1].path_blocks;
  if (blocks == 0 || !blocks_->holds(where.lsn, blocks))
    return damaged(why, path_of(inner), where.lsn, "directory extent out of bounds");
  if (above + blocks > max_path_blocks)
    return damaged(why, path_of(inner), where.lsn, "directory too large");
  if (!claim(where, owner))
    return damaged(why, path_of(inner), where.lsn, "directory sharing blocks with another");
  if (following_) {
    if (link_reads_left_ == UINT64_MAX)
      link_reads_left_ = 4 * (uint64_t{blocks_->end()} - blocks_->first()) + 1024;
    if (blocks > link_reads_left_)
      return damaged(why, path_of(inner), where.lsn, "too many directories read for links");
    link_reads_left_ -= blocks;
  }
  chain_.resize(std::min(chain_.size(), depth));
  record_bytes records = std::move(spare_->records);
  records.clear();
  records.reserve(static_cast<size_t>(blocks) * block_size + name_slack);  // room for build's
  records.resize(static_cast<size_t>(blocks) * block_size);
  if (!read_blocks(where.lsn, static_cast<size_t>(blocks), records.size(), records.data()))
    return damaged(why, path_of(inner), where.lsn, "unreadable directory");
  size_t bad_block = 0;
  std::unique_ptr<iso_dir> d =
      iso_dir::build(std::move(records), where, other_names_.get(), &bad_block);
  if (!d) return damaged(why, path_of(inner), where.lsn + bad_block, "damaged directory record");
  if (partner) find_partner(d.get(), above + blocks, partner);
  return std::shared_ptr<const iso_dir>(d.release(), recycler{spare_});
}

// A primary directory read for a Joliet one's primary names, as read_dir
// reads one; null when it cannot be, which leaves the Joliet one without
// them.
std::shared_ptr<const iso_dir> iso_image::read_partner(iso_extent where, uint64_t owner,
                                                       uint64_t above) {
  uint64_t blocks = (uint64_t{where.size} + block_size - 1) / block_size;
  if (blocks == 0 || !blocks_->holds(where.lsn, blocks) || above + blocks > max_path_blocks ||
      !claim(where, owner))
    return nullptr;
  record_bytes records;
  records.reserve(static_cast<size_t>(blocks) * block_size + name_slack);
  records.resize(static_cast<size_t>(blocks) * block_size);
  if (!read_blocks(where.lsn, static_cast<size_t>(blocks), records.size(), records.data()))
    return nullptr;
  size_t bad_block = 0;
  return iso_dir::build(std::move(records), where, nullptr, &bad_block, false);
}

// The primary directory of a Joliet one's files is one of the
// subdirectories of its parent's: those whose primary name the Joliet name
// begins with once spelt as ISO 9660 spells names ("_" for any byte but a
// letter or a digit), the longest first, else any, a few; the first that
// holds one of its files is taken.  Files are known by their data, which
// both trees share; a directory without files takes the one subdirectory
// whose name matches, when only one does.  The parent's subdirectories are
// listed once, sorted by folded name, so that a parent of many costs a
// binary search per child.
void iso_image::find_partner(iso_dir* joliet, uint64_t above, partner_search* s) {
  constexpr size_t max_named = 8, max_others = 4;
  if (s->root) {  // read once the Joliet root has its blocks, which come first
    if ((s->found = read_partner(primary_root_, partner_root_owner, above))) {
      joliet->take_primary_names(*s->found);
      s->found_where = primary_root_;
      s->blocks = blocks_of(primary_root_);
    }
    return;
  }
  if (!s->parent) return;
  std::vector<partner_subdir>& listed = *s->listed;
  if (listed.empty()) {
    std::vector<iso_dir::subdir> subdirs;
    s->parent->subdirs(&subdirs);
    for (const iso_dir::subdir& d : subdirs) listed.push_back({folded(d.name), d.place, d.where});
    std::sort(listed.begin(), listed.end(),
              [](const partner_subdir& x, const partner_subdir& y) { return x.name < y.name; });
  }
  std::string spelt;  // folded, as the primary names are compared
  for (char c : s->name) {
    char f = folded_char(c);
    spelt += (f >= '0' && f <= '9') || (f >= 'a' && f <= 'z') ? f : '_';
  }
  std::vector<const partner_subdir*> tries;
  for (size_t len = std::min(spelt.size(), folded_name::max); len > 0 && tries.size() < max_named;
       --len) {
    std::string_view prefix(spelt.data(), len);
    auto at = std::lower_bound(
        listed.begin(), listed.end(), prefix,
        [](const partner_subdir& x, std::string_view p) { return std::string_view(x.name) < p; });
    for (; at != listed.end() && at->name == prefix && tries.size() < max_named; ++at)
      tries.push_back(&*at);
  }
  size_t named = tries.size();
  uint64_t owner_of = uint64_t{s->parent_where.lsn} << 32;
  auto take = [&](const partner_subdir& c, std::shared_ptr<const iso_dir> d) {
    s->found = std::move(d);
    s->found_where = c.where;
    s->blocks = blocks_of(c.where);
  };
  if (joliet->files() == 0) {
    if (named != 1) return;
    if (auto d = read_partner(tries[0]->where, owner_of | tries[0]->place, above))
      take(*tries[0], std::move(d));
    return;
  }
  for (size_t i = 0; named == 0 && i < listed.size() && i < max_others; ++i)
    tries.push_back(&listed[i]);
  for (const partner_subdir* c : tries) {
    auto d = read_partner(c->where, owner_of | c->place, above);
    if (!d || joliet->take_primary_names(*d) == 0) continue;
    take(*c, std::move(d));
    return;
  }
}

// A directory let go gives its records' room to the next one read, unless
// it is one of the rare large ones, which would be held for nothing.
void iso_image::recycler::operator()(iso_dir* d) const {
  constexpr size_t kept_room = 64 * 1024;
  record_bytes& records = d->records_;
  if (records.capacity() <= kept_room && records.capacity() > spare->records.capacity())
    spare->records = std::move(records);
  delete d;
}

// Every file opened names itself by this path, for the reason a read of
// it may fail with: made in one allocation.
std::string iso_image::path_of(std::string_view inner) const {
  if (inner.empty()) return file_;
  std::string path;
  path.reserve(file_.size() + 1 + inner.size());
  path += file_;
  path += '/';
  path += inner;
  return path;
}

// Each component is looked up in its parent, found in the chain of the
// directories reached last, so that a walk down the tree reads every
// directory once and never goes back to the root for it.  A component
// spelt otherwise that names the same directory keeps it, and a record
// leading back to a directory on the path (a loop) gets that one.

std::shared_ptr<const iso_dir> iso_image::dir(std::string_view path, failure* why) {
  return dir_hops(path, why, 0);
}

namespace {

// The path a link's target names from the directory `from`, into `out`:
// "." passed over, ".." taking off the component before.  False when it
// leads off the disc (empty), climbs above the root or grows too long.
bool join_link(std::string_view from, std::string_view target, std::string* out) {
  out->clear();
  if (target.empty()) return false;
  for (std::string_view p : {from, target}) {
    std::string_view part;
    while (next_component(&p, &part)) {
      if (part == ".") continue;
      if (part == "..") {
        if (out->empty()) return false;
        size_t slash = out->rfind('/');
        out->resize(slash == std::string::npos ? 0 : slash);
        continue;
      }
      if (out->size() + 1 + part.size() > iso_image::max_link_path) return false;
      if (!out->empty()) *out += '/';
      out->append(part);
    }
  }
  return true;
}

}  // namespace

// A component that names no directory but a link is followed: the path
// starts again from the root with the link's target in its place, at most
// max_link_hops times.
std::shared_ptr<const iso_dir> iso_image::dir_hops(std::string_view path, failure* why,
                                                   unsigned hops) {
  if (chain_.empty()) {
    partner_search s{};
    s.root = true;
    std::shared_ptr<const iso_dir> root =
        read_dir(root_, root_owner, 0, "", why, joliet_ ? &s : nullptr);
    if (!root) return nullptr;
    chain_.push_back(
        {"", root_, std::move(root), blocks_of(root_) + s.blocks, s.found, s.found_where});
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
      if (parent.attrib(at) & FA_DIREC) {
        place = at;
        found = true;
        break;
      }
    }
    if (!found && parent.has_links() && hops < max_link_hops) {
      for (uint32_t at : hits_) {
        std::optional<std::string_view> target = parent.link(at);
        if (!target) continue;
        if (target->size() + 1 + rest.size() > max_link_path) break;
        std::string to(*target), real;
        to += '/';
        to.append(rest);
        iso_entry e;
        if (follow(path.substr(0, static_cast<size_t>(part.data() - path.data())), to, &e,
                   &real) != link_end::directory)
          break;
        return dir_hops(real, why, max_link_hops);
      }
    }
    if (!found) {
      *why = failure::system("read directory", path_of(path), ENOENT);
      return nullptr;
    }
    iso_extent where = parent.first_extent(place);
    if (depth < chain_.size() && chain_[depth].where.lsn == where.lsn &&
        chain_[depth].where.size == where.size) {
      chain_[depth].name.assign(part);
      continue;
    }
    std::shared_ptr<const iso_dir> d;
    partner_search s{};
    for (size_t i = 0; i < depth && !d; ++i) {
      if (chain_[i].where.lsn == where.lsn && chain_[i].where.size == where.size) {
        d = chain_[i].dir;
        s.found = chain_[i].partner;
        s.found_where = chain_[i].partner_where;
      }
    }
    uint64_t path_blocks = chain_[depth - 1].path_blocks;  // a loop adds nothing
    if (!d) {
      uint64_t owner = uint64_t{chain_[depth - 1].where.lsn} << 32 | place;
      s.parent = chain_[depth - 1].partner.get();
      s.parent_where = chain_[depth - 1].partner_where;
      s.listed = &chain_[depth - 1].partner_subdirs;
      s.name = part;
      // The parent's partner stays in the chain while read_dir cuts it below
      // the parent.
      d = read_dir(where, owner, depth, path, why, s.parent ? &s : nullptr);
      if (!d) return nullptr;
      path_blocks += blocks_of(where) + s.blocks;
    }
    chain_.resize(depth);
    chain_.push_back(
        {std::string(part), where, std::move(d), path_blocks, s.found, s.found_where});
  }
  return chain_[depth].dir;
}

// The target's components are taken one by one from the directory
// `from`, as a mount takes them: each looked up in the directory reached
// so far, ".." going back up the directories really reached (so that
// "link/.." is the parent of where link leads, not the directory holding
// it), and a link met on the way replaced by its own target's components:
// at most max_link_hops links in all, the first among them.  Every directory it reaches is one whose
// path holds no link, which `path` ends as.
iso_image::link_end iso_image::follow(std::string_view from, std::string_view target,
                                      iso_entry* e, std::string* path) {
  std::vector<std::string> todo;  // the components still to take, the next last
  auto push_parts = [&](std::string_view t) {
    std::vector<std::string_view> parts;
    std::string_view part;
    while (next_component(&t, &part)) parts.push_back(part);
    if (todo.size() + parts.size() > max_link_path) return false;
    for (size_t i = parts.size(); i-- > 0;) todo.emplace_back(parts[i]);
    return true;
  };
  if (target.empty() || !join_link(from, ".", path) || !push_parts(target))
    return link_end::broken;
  struct under_way {
    unsigned& n;
    explicit under_way(unsigned& count) : n(count) { ++n; }
    ~under_way() { --n; }
  } counted(following_);
  std::vector<size_t> ends;  // of each component of `path`
  for (size_t at = 0; (at = path->find('/', at)) != std::string::npos; ++at) ends.push_back(at);
  if (!path->empty()) ends.push_back(path->size());
  std::vector<uint32_t> hits;
  unsigned hops = 1;  // the link itself
  failure why;
  bool last_is_dir = true;  // what `path` names so far: a directory
  while (!todo.empty()) {
    std::string part = std::move(todo.back());
    todo.pop_back();
    if (!last_is_dir) return link_end::broken;  // a file with more after it
    if (ends.size() + 1 > link_steps_left_) return link_end::broken;
    link_steps_left_ -= ends.size() + 1;
    if (part == ".") continue;
    if (part == "..") {
      if (ends.empty()) return link_end::broken;  // above the root
      ends.pop_back();
      path->resize(ends.empty() ? 0 : ends.back());
      continue;
    }
    std::shared_ptr<const iso_dir> d = dir_hops(*path, &why, max_link_hops);
    if (!d) return link_end::broken;
    d->lookup(part, &hits);
    if (hits.empty()) return link_end::broken;
    uint32_t at = hits[0];
    for (uint32_t h : hits) {  // more to come: a directory or a link, if any
      iso_entry x;
      d->entry(h, &x);
      if (todo.empty() || (x.attrib & FA_DIREC) || d->link(h)) {
        at = h;
        break;
      }
    }
    if (std::optional<std::string_view> next = d->link(at)) {
      if (++hops > max_link_hops || next->empty() || !push_parts(*next)) return link_end::broken;
      continue;
    }
    d->entry(at, e);
    if (path->size() + 1 + part.size() > max_link_path) return link_end::broken;
    if (!path->empty()) *path += '/';
    path->append(part);
    ends.push_back(path->size());
    last_is_dir = e->attrib & FA_DIREC;
  }
  if (!last_is_dir) return link_end::file;
  // A directory: its record in its parent, or the root's "." record.
  size_t slash = path->rfind('/');
  std::string_view parent = slash == std::string::npos ? "" : std::string_view(*path).substr(0, slash);
  std::string_view name = slash == std::string::npos ? *path : std::string_view(*path).substr(slash + 1);
  std::shared_ptr<const iso_dir> d = dir_hops(path->empty() ? *path : parent, &why, max_link_hops);
  if (!d) return link_end::broken;
  if (path->empty()) {
    d->entry(0, e);
  } else {
    d->lookup(name, &hits);
    bool found = false;
    for (uint32_t h : hits) {
      d->entry(h, e);
      if ((found = e->attrib & FA_DIREC)) break;
    }
    if (!found) return link_end::broken;
  }
  e->attrib = FA_DIREC;
  return link_end::directory;
}

std::unique_ptr<byte_source> iso_image::open_file(std::string_view path, failure* why,
                                                  std::shared_ptr<const iso_dir>* parent_dir) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view parent = slash == std::string_view::npos ? "" : path.substr(0, slash);
  std::shared_ptr<const iso_dir> d = dir(parent, why);
  if (!d) return nullptr;
  return open_in(std::move(d), parent, name, why, parent_dir);
}

std::unique_ptr<byte_source> iso_image::open_in(std::shared_ptr<const iso_dir> d,
                                                std::string_view parent, std::string_view name,
                                                failure* why,
                                                std::shared_ptr<const iso_dir>* parent_dir) {
  std::string path;
  path.reserve(parent.size() + 1 + name.size());
  path += parent;
  if (!path.empty()) path += '/';
  path += name;
  d->lookup(name, &hits_);
  for (uint32_t at : hits_) {
    if (std::optional<std::string_view> target = d->has_links() ? d->link(at) : std::nullopt)
      return open_link(d, parent, *target, path, why, parent_dir);
    d->entry(at, &found_);
    if (!(found_.attrib & FA_DIREC)) {
      if (parent_dir) *parent_dir = d;
      return std::make_unique<iso_file>(shared_from_this(), found_.extents, path_of(path));
    }
  }
  *why = failure::system("open", path_of(path), ENOENT);
  return nullptr;
}

// A link is opened as a tree opens one: only when it leads to a file
// below the directory that holds it.
std::unique_ptr<byte_source> iso_image::open_link(std::shared_ptr<const iso_dir> d,
                                                  std::string_view parent,
                                                  std::string_view target, std::string_view path,
                                                  failure* why,
                                                  std::shared_ptr<const iso_dir>* parent_dir) {
  std::string from(parent), inside, at;
  iso_entry e;
  join_link(from, ".", &inside);
  link_end end = follow(from, std::string(target), &e, &at);
  if (end == link_end::broken) {
    *why = failure::system("open", path_of(path), ENOENT);
    return nullptr;
  }
  bool below = inside.empty() || (at.size() > inside.size() && at.starts_with(inside) &&
                                  at[inside.size()] == '/');
  if (end != link_end::file || !below) {
    *why = failure::image(failure::kind::other, "open", path_of(path),
                          end != link_end::file ? "not an ordinary file"
                                                : "a symbolic link to outside its directory");
    return nullptr;
  }
  if (parent_dir) *parent_dir = std::move(d);
  return std::make_unique<iso_file>(shared_from_this(), e.extents, path_of(path));
}
