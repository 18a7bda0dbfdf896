// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 images read as a mount shows the disc, or with the primary
// names alone as MS-DOS shows it in a CD-ROM drive, so that the directory
// search and the text files reach into an image file as they reach into a
// directory tree.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/block_reader.h"
#include "platform/dos_rules.h"
#include "platform/byte_source.h"
#include "platform/failure.h"
#include "platform/image_names.h"
#include "platform/iso_record.h"

// One stretch of an entry's data: its first block and its length in bytes.
struct iso_extent {
  uint32_t lsn = 0;
  uint32_t size = 0;
};

// One entry of an image directory, as DOS reports it, decoded from its
// records when a search reports it.  Reused from entry to entry, it keeps
// the room its name and extents had.
struct iso_entry {
  std::string name;    // shown: the other name, or the recorded one without ";1" and a trailing "."
  uint8_t attrib = 0;  // FA_DIREC or FA_RDONLY, plus FA_HIDDEN for a hidden or dot name
  uint16_t fdate = 0;  // packed, from the record's fields as they stand
  uint16_t ftime = 0;
  int64_t size = 0;                                     // all extents together
  std::vector<iso_extent> extents;                      // in order; a file over 4 GiB has several
  uint32_t lsn() const { return extents.front().lsn; }  // the entry's identity
};

// What a listing needs of a file, decoded without allocating; `name`
// points into the directory's records and lives as long as it.
struct iso_file_facts {
  std::string_view name;  // shown name: no ";1", no trailing "."
  int64_t size = 0;       // all sections together
  uint16_t fdate = 0, ftime = 0;
  uint8_t attrib = 0;  // as iso_entry::attrib
  uint32_t lsn = 0;    // first block: the entry's identity
  uint32_t place = 0;  // of its record in the directory
};

// Bytes left as they are when a vector of them grows, instead of zeroed:
// a directory's room is filled whole by the read of its blocks.
struct unzeroed_allocator : std::allocator<char> {
  template <typename U>
  struct rebind {
    using other = std::conditional_t<std::is_same_v<U, char>, unzeroed_allocator, std::allocator<U>>;
  };
  void construct(char* p) noexcept { (void)p; }
  void construct(char* p, char c) noexcept { *p = c; }
};
using record_bytes = std::vector<char, unzeroed_allocator>;

// A name folded for an iso_dir's hash table (iso_image.cc).
struct folded_name;

// One image directory: its records as the disc holds them, read once and
// checked whole, the other names its records carry (Rock Ridge or
// Joliet), and a hash table of the places of its entries by folded shown
// name.  An entry whose primary name folds otherwise than its shown one is
// in a second table by that name too, so a list finds it by either.  An
// entry costs its record's bytes and two to four slots of four bytes; it
// is decoded only when a search reports it.  An entry is known by the
// place of its (first) record in the directory.
class iso_dir {
  friend class iso_image;  // takes back the records' room of one let go

 public:
  // Checks `records`, the directory's blocks, and indexes them (adding a
  // few bytes to the end: reserve them to spare a copy) by their shown
  // names: the ones `names` gives where it gives one, the recorded ones
  // (when they are names) otherwise; `names` null for the recorded names
  // alone.  Null when
  // they are damaged: a record that does not fit where it stands, a file's
  // sections broken apart, repeated or overlapping, or no record at all.
  // Then `bad_block` is the block of the directory where the damage lies.
  // `self` is where the directory lies, which its "." entry reports.
  // Without `lookups` its names are noted but no table is made: a
  // directory read only for the names take_primary_names takes from it,
  // which is never searched.
  static std::unique_ptr<iso_dir> build(record_bytes records, iso_extent self,
                                        record_names* names, size_t* bad_block,
                                        bool lookups = true);

  // Sets `hits` to the places of the entries matching the DOS wildcard
  // `pattern` ignoring ASCII case by either name, in disc order; for a
  // literal name its own spelling comes first, entries by shown name before
  // those by primary name.  `hits` keeps its room: a lookup allocates
  // nothing once it has grown.  With `dirs_only` a wildcard passes over
  // the entries that can be no directory (neither one nor a link, which
  // may lead to one) before matching their names.
  void find(std::string_view pattern, std::vector<uint32_t>* hits, bool dirs_only = false) const;
  // The same for a literal name: one probe of each hash table, and at most
  // the first 64 entries of each whose names fold alike.
  void lookup(std::string_view name, std::vector<uint32_t>* hits) const;

  // Decodes the entry at `place` (from find or lookup) into `e`.
  void entry(uint32_t place, iso_entry* e) const;
  // The attributes entry() gives the entry at `place`, read from its
  // record alone: a search tells an entry it does not report from its
  // record, with nothing decoded.
  uint8_t attrib(uint32_t place) const;
  // The first extent entry() gives the entry at `place`: where a
  // directory lies.
  iso_extent first_extent(uint32_t place) const;

  // The entry a search for the literal `name` with attribute 0 reports
  // first: of the entries whose names fold like it, in lookup's order, the
  // first that is neither a directory nor hidden, its facts in `f`.  False
  // when there is none.  One probe, nothing allocated: every FILES.BBS
  // line comes this way.
  bool find_file(std::string_view name, iso_file_facts* f) const;

  // Gives each file of this Joliet directory that `partner`, a primary
  // directory, holds too (the same first block and size, recorded there
  // once) the primary name it has there, so that a list finds it by
  // either; the count of files that got one, none changed when it is 0.
  // A name longer than the record's own is not taken.
  size_t take_primary_names(const iso_dir& partner);
  // The target of the entry at `place` when it is a Rock Ridge symbolic
  // link: its components joined by "/", empty when it leads off the disc;
  // nullopt for any other entry.
  std::optional<std::string_view> link(uint32_t place) const;
  bool has_links() const { return !links_.empty(); }

  // The files that take_primary_names could match: those with data.
  size_t files() const;
  // The subdirectories but "." and "..", in disc order: each one's place,
  // its primary name and its extent.
  struct subdir {
    uint32_t place;
    std::string_view name;
    iso_extent where;
  };
  void subdirs(std::vector<subdir>* out) const;

  // The bytes this directory holds in memory.
  size_t footprint() const {
    return records_.size() + names_.size() + link_targets_.size() +
           links_.size() * sizeof(link_at) +
           (slots_.size() + primary_slots_.size()) * sizeof(uint32_t);
  }

 private:
  iso_dir(record_bytes records, iso_extent self) : records_(std::move(records)), self_(self) {}
  bool check(size_t* bad_at);
  void index(record_names* names, bool lookups);
  void index_by_primary(const std::vector<uint32_t>& places);
  void add_other_name(char* rec, std::string_view name);
  void take_role(char* rec, const record_role& role, std::string_view* name);
  bool indexed(uint32_t place) const;
  std::string_view shown(uint32_t place) const;
  std::string_view primary(uint32_t place) const;
  template <bool by_primary>
  std::string_view key(uint32_t place) const;
  template <bool by_primary>
  size_t slot_of(const folded_name& f, uint32_t hash) const;
  template <bool by_primary>
  void insert(uint32_t place, const folded_name& f);
  template <bool by_primary>
  uint32_t alike_after(uint32_t p) const;
  template <bool by_primary>
  void link_alike(uint32_t p, uint32_t next);
  template <typename F>
  void each_entry(F f) const;
  template <typename F>
  void each_alike(std::string_view name, F f) const;
  template <bool by_primary, typename F>
  bool ring_alike(const folded_name& folded, std::string_view name, F& f) const;
  template <bool with_extents>
  void decode(uint32_t place, iso_file_facts* f, std::vector<iso_extent>* extents) const;

  record_bytes records_;         // the directory's bytes, then a few zero ones
  size_t bytes_ = 0;             // the directory's
  iso_extent self_;
  size_t entries_ = 0;           // the entries the records hold
  uint64_t seed_ = 0;            // of the names' hashes, drawn once per run
  std::vector<uint32_t> slots_;  // place + 1 of a name's last entry and its hash's tag; 0: free
  std::vector<uint32_t> primary_slots_;  // the same by primary name; empty when none differs
  std::string names_;            // the other names, one after another, then a few zero bytes
  // The symbolic links, by place: where each one's target lies in
  // link_targets_.
  struct link_at {
    uint32_t place, at, size;
  };
  std::vector<link_at> links_;
  std::string link_targets_;
};

// An image file open for reading.  Not thread-safe: the utility reads from
// one thread.
class iso_image : public std::enable_shared_from_this<iso_image> {
 public:
  // Opens `file` to show the `names` it carries; null, the reason in
  // `why`, when it holds no ISO 9660 volume that can be read: kind
  // damaged with the container's reason when block_reader refuses the
  // file or its sheet, kind other ("not a disc image zentraf reads") when
  // the track it found holds no volume.
  static std::shared_ptr<iso_image> open(const std::string& file, failure* why,
                                         image_names names = image_names::mount);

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
  // With `parent_dir`, the directory that holds the file is set there.
  std::unique_ptr<byte_source> open_file(std::string_view path, failure* why,
                                         std::shared_ptr<const iso_dir>* parent_dir = nullptr);
  // The same for the file `name` of the directory `d`, got from dir() for
  // `parent`: nothing walked again.
  std::unique_ptr<byte_source> open_in(std::shared_ptr<const iso_dir> d, std::string_view parent,
                                       std::string_view name, failure* why,
                                       std::shared_ptr<const iso_dir>* parent_dir = nullptr);

  // Where a Rock Ridge symbolic link leads: inside the image to a file or
  // a directory, or nowhere a mount of the image could reach (off the
  // disc, above its root, round in a loop, to nothing).
  enum class link_end { broken, file, directory };
  // At most this many links are followed from one, and a path they make
  // is at most this long.
  static constexpr unsigned max_link_hops = 8;
  static constexpr size_t max_link_path = 4096;
  // Follows the link of target `target` in the directory `from` (a path
  // as dir takes it): the entry it ends at in `e`, and its path in `path`.
  // A directory on the way may be a link too.
  link_end follow(std::string_view from, std::string_view target, iso_entry* e,
                  std::string* path);

  // Reads `count` blocks from block `lsn` into `buf`; false if they lie
  // outside the image, or it ends before `need` bytes arrived, or the
  // read fails.
  bool read_blocks(uint32_t lsn, size_t count, size_t need, char* buf) const;

 private:
  iso_image(std::unique_ptr<block_reader> blocks, std::string file, iso_extent root);
  void choose_names(image_names names);
  std::shared_ptr<const iso_dir> dir_hops(std::string_view path, failure* why, unsigned hops);
  std::unique_ptr<byte_source> open_link(std::shared_ptr<const iso_dir> d, std::string_view parent,
                                         std::string_view target, std::string_view path,
                                         failure* why, std::shared_ptr<const iso_dir>* parent_dir);
  // A subdirectory of a Joliet directory's primary one, by folded name.
  struct partner_subdir {
    std::string name;
    uint32_t place;
    iso_extent where;
  };
  // How a Joliet directory finds the primary directory of the same files:
  // among the subdirectories of its parent's, `parent`.
  struct partner_search {
    const iso_dir* parent;
    iso_extent parent_where;
    std::vector<partner_subdir>* listed;     // the parent's, listed once
    bool root = false;                       // the Joliet root: the primary root
    std::string_view name;                   // the Joliet directory's
    std::shared_ptr<const iso_dir> found;    // set when one is
    iso_extent found_where = {};             // where it lies
    uint64_t blocks = 0;                     // and the blocks it stands on
  };
  std::shared_ptr<const iso_dir> read_dir(iso_extent where, uint64_t owner, size_t depth,
                                          std::string_view inner, failure* why,
                                          partner_search* partner = nullptr);
  std::shared_ptr<const iso_dir> read_partner(iso_extent where, uint64_t owner, uint64_t above);
  void find_partner(iso_dir* joliet, uint64_t above, partner_search* s);
  // The image's path joined with `inner`, as a failure names it.
  std::string path_of(std::string_view inner) const;
  bool claim(iso_extent where, uint64_t owner);
  bool marked(uint32_t lsn, uint32_t end, bool mark);

  // A directory on the way to the one asked for last, reached from its
  // parent by `name`.  A walk going down and back up finds every parent
  // here and reads each directory once.
  struct step {
    std::string name;
    iso_extent where;
    std::shared_ptr<const iso_dir> dir;
    uint64_t path_blocks;  // of the distinct directories from the root to here
    std::shared_ptr<const iso_dir> partner = {};  // a Joliet one's primary one, or null
    iso_extent partner_where = {};
    std::vector<partner_subdir> partner_subdirs = {};  // its subdirectories, once asked for
  };

  // The blocks a directory read so far stands on, and the record that led
  // there (its directory's first block and its place in it).  No two
  // records may lead to directories that share a block: a disc has one
  // record per directory, and a second record that shares its blocks could
  // make the walk read the same blocks over and over.
  struct claimed {
    uint32_t lsn;
    uint32_t end;
    uint64_t owner;
    bool operator<(const claimed& o) const { return lsn < o.lsn; }
  };

  std::unique_ptr<block_reader> blocks_;
  std::string file_;
  uint64_t device_;
  iso_extent root_;
  iso_extent primary_root_;  // when root_ is Joliet's
  bool joliet_ = false;
  std::unique_ptr<record_names> other_names_;  // null: the recorded names alone
  std::vector<step> chain_;         // [0] is the root, once read
  std::vector<claimed> claimed_;    // sorted by block, none overlapping
  std::vector<claimed> new_claims_;  // the latest, sorted, not merged in yet
  std::vector<uint64_t> claimed_bits_;  // a bit for each run of blocks: any of them claimed
  unsigned claimed_shift_ = 0;          // the run is 2^claimed_shift_ blocks
  // Room for the records of the next directory read, left by the last one
  // let go.  Shared with the directories' deleters, which may run after
  // the image is closed.
  struct spare_room {
    record_bytes records;
  };
  struct recycler {
    std::shared_ptr<spare_room> spare;
    void operator()(iso_dir* d) const;
  };
  std::shared_ptr<spare_room> spare_ = std::make_shared<spare_room>();
  // Links followed read directories again: at most four times the blocks
  // of the track in all, and 1024 more, after which a link leads nowhere.
  // And each component a link's path takes costs as many steps as the
  // directories above it: at most 2^24 steps for all the links of a run.
  unsigned following_ = 0;             // follow() calls under way
  uint64_t link_reads_left_ = UINT64_MAX;  // set at the first
  uint64_t link_steps_left_ = uint64_t{1} << 24;
  std::vector<uint32_t> hits_;      // the matches of a lookup on the way down
  iso_entry found_;                 // and the one taken
};
