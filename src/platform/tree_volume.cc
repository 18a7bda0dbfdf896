// SPDX-License-Identifier: GPL-3.0-or-later
// A directory tree as a volume: each directory's names read once with
// getdents into an index, its entries stat'ed relative to it, its files
// opened only when they are ordinary ones.
#include "platform/tree_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_rules.h"

std::string path_in(std::string_view dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  if (dir != "/") path += dir;
  path += '/';
  path += name;
  return path;
}

namespace {

// A file descriptor as a byte source; it closes the descriptor.
class fd_source : public byte_source {
 public:
  // `size` is the file's as the open found it.
  fd_source(int fd, std::string path, int64_t size)
      : fd_(fd), path_(std::move(path)), size_(size) {}
  ~fd_source() override { close(fd_); }
  fd_source(const fd_source&) = delete;
  fd_source& operator=(const fd_source&) = delete;

  // Once a file of a known size is read to that size, its end is taken
  // as read: a disc's file does not grow, and the read that would return
  // 0 is spared.
  // The file was opened with O_NONBLOCK, which an ordinary file ignores;
  // a file system that heeds it all the same (EAGAIN) has it cleared.
  long read(char* buf, size_t size, failure* why) override {
    if (size_ > 0 && at_ == size_) return 0;
    for (;;) {
      ssize_t n = ::read(fd_, buf, size);
      if (n > 0) at_ += n;
      if (n >= 0) return static_cast<long>(n);
      if (errno == EAGAIN && fcntl(fd_, F_SETFL, 0) == 0) continue;
      if (errno != EINTR) {
        *why = failure::system("read", path_, errno);
        return -1;
      }
    }
  }

  int64_t size() override { return size_; }

  // One pread, and the stream's place is left where it was.
  long read_at(int64_t offset, char* buf, size_t size, failure* why) override {
    size_t got = 0;
    while (got < size) {
      ssize_t n = ::pread(fd_, buf + got, size - got, offset + static_cast<int64_t>(got));
      if (n == 0) break;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *why = failure::system("read", path_, errno);
        return -1;
      }
      got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
  }

  // A file read as a stream never goes past its end: a place beyond it
  // is refused, as an image file refuses one.  The size is the open's, and
  // the place is kept here, so that asking where the reading stands costs
  // no system call.
  int64_t seek(int64_t offset, int whence) override {
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_END ? size_ : at_;
    if (offset < -base || offset > size_ - base) return -1;
    if (base + offset != at_ && lseek(fd_, base + offset, SEEK_SET) < 0) return -1;
    at_ = base + offset;
    return at_;
  }

 private:
  int fd_;
  std::string path_;
  int64_t at_ = 0;  // the place the next read starts at
  int64_t size_;    // as the open found it
};

// Opens the file a symbolic link `path` leads to, if it lies inside the
// directory that holds the link (that directory's own path resolved
// first), or returns -1 with the reason in `why`: a list on a disc must not read
// this machine's files through a link, say one that a disc mounted with
// Rock Ridge carries.  What was checked is what is opened, the links
// resolved.
int open_link_inside(const std::string& path, failure* why) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::unique_ptr<char, decltype(&free)> dir_real(realpath(dir.c_str(), nullptr), free);
  std::unique_ptr<char, decltype(&free)> target(
      dir_real ? realpath(path.c_str(), nullptr) : nullptr, free);
  if (!target) {
    *why = failure::system("open", path, errno);
    return -1;
  }
  std::string_view inside = dir_real.get(), at = target.get();
  bool below = at.size() > inside.size() && at.starts_with(inside) && at[inside.size()] == '/';
  if (inside != "/" && !below) {
    *why = failure::image(failure::kind::other, "open", path,
                          "a symbolic link to outside its directory");
    return -1;
  }
  int fd = ::open(target.get(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) *why = failure::system("open", path, errno);
  return fd;
}

// A directory open, to open its files relative to: `fd`, and whether the
// open proved it lies on the disc.
struct open_dir_at {
  int fd = -1;
  bool on_disc = false;
};

// Opens an ordinary file for reading, its size in `size`, or returns -1
// with the reason in `why`.  O_NONBLOCK keeps a FIFO without a writer from
// hanging the open; an ordinary file ignores it, so it stays set.  ENOTDIR
// (a component is no directory) is kind other here: the caller tries the
// path as one into an image first.  A symbolic link is followed only to a
// file inside its own directory, and nothing is read that lies off the
// disc `root`, whatever led there.  When the file's directory `in` is
// open on the disc, the file is opened relative to it by its `name`: no
// link followed, it lies on the disc as its directory does, with nothing
// more to ask.
int open_ordinary(const disc_root& root, const std::string& path, failure* why, int64_t* size,
                  open_dir_at in = {}, const char* name = nullptr) {
  bool beside =
      in.fd >= 0 && in.on_disc && name && std::string_view(name).find('/') == std::string_view::npos;
  int fd = beside ? ::openat(in.fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW)
                  : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  bool on_disc = beside && fd >= 0;
  if (fd < 0 && errno == ELOOP) {
    fd = open_link_inside(path, why);
    if (fd < 0) return -1;
  } else if (fd < 0) {
    *why = failure::system("open", path, errno);
    return -1;
  }
  struct stat st;
  bool stated = fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    *why = !stated ? failure::system(failure::kind::other, "open", path, errno)
                   : failure::image(failure::kind::other, "open", path, "not an ordinary file");
    close(fd);
    return -1;
  }
  if (!on_disc && !root.holds_open(fd, path)) {
    *why = failure::image(failure::kind::other, "open", path, "it lies outside the disc");
    close(fd);
    return -1;
  }
  *size = static_cast<int64_t>(st.st_size);
  return fd;
}

// The bytes of `name` from `at`, at most eight, as a little-endian word
// with zeros past its end, read without touching a byte outside the name:
// a short tail is taken from loads that end at its end, or that overlap,
// as a copy of its length would be a call.
inline uint64_t word_at(std::string_view name, size_t at) {
  const char* p = name.data();
  size_t n = name.size(), rem = n - at;
  uint64_t w = 0;
  if constexpr (std::endian::native != std::endian::little) {
    memcpy(&w, p + at, std::min<size_t>(8, rem));  // the shifts below count from the low byte
  } else if (rem >= 8) {
    memcpy(&w, p + at, 8);
  } else if (n >= 8) {
    memcpy(&w, p + n - 8, 8);
    w >>= 8 * (8 - rem);
  } else if (rem >= 4) {
    uint32_t lo, hi;
    memcpy(&lo, p, 4);
    memcpy(&hi, p + rem - 4, 4);
    w = lo | (uint64_t{hi} << (8 * (rem - 4)));
  } else if (rem > 0) {
    auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
    w = byte(0) | byte(rem / 2) | byte(rem - 1);
  }
  return w;
}

// word_at() with ASCII upper case turned to lower in all eight bytes at
// once: a byte below 0x80 is a capital when adding 0x3f carries it to bit
// 7 and adding 0x25 does not.  Bytes from 0x80 up stay as they are, as
// folded_char() leaves them.
inline uint64_t folded_word(std::string_view name, size_t at) {
  uint64_t w = word_at(name, at);
  constexpr uint64_t ones = 0x0101010101010101u;
  uint64_t low = w & (0x7f * ones);
  uint64_t capital = ((low + 0x3f * ones) ^ (low + 0x25 * ones)) & ~w & (0x80 * ones);
  return w | (capital >> 2);
}

// folded_equal() a word at a time.
inline bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size(); at += 8)
    if (folded_word(a, at) != folded_word(b, at)) return false;
  return true;
}

// The names of one tree directory as getdents gave them, for the searches
// of that directory: every name once, in directory order, and an open
// addressed hash over them by folded spelling, so that a literal lookup
// costs no scan.  Beside each name it keeps three bytes (its d_type with a
// flag, its length, and a NUL after it, so that it is stat'ed where it
// stands) and its hash slots: under 17 bytes a name in all.
// Names are folded while hashed and compared; no folded copy is kept.
// The directory stays open, so that its entries are stat'ed relative to it.
class dir_index {
 public:
  explicit dir_index(uint64_t basis) : basis_(basis) {}
  ~dir_index() { close(); }
  dir_index(const dir_index&) = delete;
  dir_index& operator=(const dir_index&) = delete;

  // The directory indexed, "" when none is.
  const std::string& dir() const { return dir_; }
  // Gives back the room the names' records grew into beyond their size.
  void trim() { text_.shrink_to_fit(); }
  // The bytes the index holds in memory.
  size_t footprint() const {
    return dir_.capacity() + text_.capacity() + slots_.capacity() * sizeof(uint32_t);
  }
  // The indexed directory, open: names are looked up relative to it.
  int fd() const { return fd_; }
  // The device it lies on.
  dev_t dev() const { return dev_; }
  // The same, and whether its open proved it lies on the disc.
  open_dir_at at() const { return {fd_, on_disc_}; }

  // True when the index holds `path` as `st` shows it now: the same
  // directory, not changed since it was read.
  bool fresh(const std::string& path, const struct stat& st) const {
    return !dir_.empty() && dir_ == path && dev_ == st.st_dev && ino_ == st.st_ino &&
           ctime_.tv_sec == st.st_ctim.tv_sec && ctime_.tv_nsec == st.st_ctim.tv_nsec;
  }

  // Reads `path` afresh, opened beneath the disc `root` where it can be;
  // 0 or the errno telling why it cannot be read.
  int build(const disc_root& root, const std::string& path) {
    dir_.clear();
    text_.clear();
    slots_.clear();
    count_ = 0;
    close();
    fd_ = root.open_dir(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, &on_disc_);
    if (fd_ < 0) return errno;
    struct stat st;
    if (fstat(fd_, &st) != 0) return fail();
    if (int err = read_names()) return fail(err);
    hash_names();
    dir_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    ctime_ = st.st_ctim;
    return 0;
  }

  // Sets `out` to the names that fold like `exact`: `exact` itself first
  // if the directory holds it, then the others in directory order; and
  // `types`, when given, to their d_types.
  void lookup(std::string_view exact, std::vector<std::string>* out,
              std::vector<uint8_t>* types = nullptr) const {
    out->clear();
    if (types) types->clear();
    if (slots_.empty()) return;
    size_t mask = slots_.size() - 1;
    for (size_t at = hash(exact) & mask; slots_[at] != none; at = (at + 1) & mask) {
      uint32_t rec = slots_[at];
      std::string_view name = name_at(rec);
      if (!same_folded(name, exact)) continue;
      out->emplace_back(name);
      if (types) types->push_back(static_cast<uint8_t>(text_[rec] & ~more_alike));
      // The exact spelling goes to the front, the others keep their order.
      if (name == exact)
        for (size_t i = out->size() - 1; i > 0; --i) {
          (*out)[i].swap((*out)[i - 1]);
          if (types) std::swap((*types)[i], (*types)[i - 1]);
        }
      if (!(text_[rec] & more_alike)) break;
    }
  }

  // The one name that folds like `exact`, viewed where it stands in the
  // index with a NUL after it; empty when there is none or there are
  // several, whose order lookup() gives.
  std::string_view only_alike(std::string_view exact) const {
    if (slots_.empty()) return {};
    size_t mask = slots_.size() - 1;
    for (size_t at = hash(exact) & mask; slots_[at] != none; at = (at + 1) & mask) {
      uint32_t rec = slots_[at];
      std::string_view name = name_at(rec);
      if (!same_folded(name, exact)) continue;
      return (text_[rec] & more_alike) ? std::string_view() : name;
    }
    return {};
  }

  // True when no name here folds like `exact`.
  bool none_alike(std::string_view exact) const {
    if (slots_.empty()) return true;
    size_t mask = slots_.size() - 1;
    for (size_t at = hash(exact) & mask; slots_[at] != none; at = (at + 1) & mask)
      if (same_folded(name_at(slots_[at]), exact)) return false;
    return true;
  }

  // Calls `f` with every name and its d_type, in directory order.
  template <typename F>
  void each_name(F f) const {
    for (size_t at = 0; at < text_.size();) {
      std::string_view name = name_at(static_cast<uint32_t>(at));
      f(name, static_cast<unsigned char>(text_[at] & ~more_alike));
      at += name.size() + 3;
    }
  }

 private:
  static constexpr uint32_t none = UINT32_MAX;
  // In a record's first byte beside the d_type (which is below 16): a name
  // that folds alike lies further along the probe run, so a lookup that
  // found this one goes on.
  static constexpr char more_alike = '\x80';

  // The name whose record starts at `at`: its d_type byte, its length
  // byte (a Linux name has at most 255 bytes), then the name and a NUL.
  std::string_view name_at(uint32_t at) const {
    return {text_.data() + at + 2, static_cast<unsigned char>(text_[at + 1])};
  }

  int fail(int err = errno) {
    close();
    return err;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Every name in directory order, each as its d_type, its length, the
  // name and a NUL.
  int read_names() {
    alignas(struct dirent64) char buf[32768];
    for (;;) {
      ssize_t n = getdents64(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      // A record of getdents is longer than one here: the first batch,
      // most directories whole, takes its room at once.
      if (text_.empty()) text_.reserve(static_cast<size_t>(n));
      for (ssize_t pos = 0; pos < n;) {
        const auto* ent = reinterpret_cast<const struct dirent64*>(buf + pos);
        pos += ent->d_reclen;
        std::string_view name = ent->d_name;
        if (name.size() > UINT8_MAX) return ENAMETOOLONG;
        if (text_.size() + name.size() + 3 >= none) return ENOMEM;
        const char head[2] = {static_cast<char>(ent->d_type & 0x7f), static_cast<char>(name.size())};
        text_.append(head, 2);
        text_.append(name.data(), name.size() + 1);  // with the NUL after it
        ++count_;
      }
    }
  }

  // A multiply-and-fold hash of the folded spelling, eight bytes at a
  // time, from a start drawn once per volume, so that no directory's names
  // can be chosen to fall on one slot.
  uint64_t hash(std::string_view name) const {
    uint64_t h = basis_ ^ name.size();
    for (size_t at = 0; at < name.size(); at += 8) {
      h = (h ^ folded_word(name, at)) * 0x9e3779b97f4a7c15u;
      h ^= h >> 32;
    }
    return h ^ (h >> 29);
  }

  // Linear probing with every name in a slot of its own, filled at most
  // two thirds and never full, so that every probe run ends.  Names that
  // fold alike hash alike, so they lie along one probe run in the order
  // they were put there: directory order; each but the last of them is
  // flagged more_alike.  Fewer than 3 n + 2 slots for n names: with the
  // three bytes of the record, under 17 bytes a name.
  void hash_names() {
    size_t want = 1;
    while (want < count_ + count_ / 2 + 1) want *= 2;
    slots_.assign(want, none);
    size_t mask = want - 1;
    each_name([&](std::string_view name, unsigned char) {
      auto rec = static_cast<uint32_t>(name.data() - 2 - text_.data());
      size_t at = hash(name) & mask;
      for (; slots_[at] != none; at = (at + 1) & mask)
        if (same_folded(name_at(slots_[at]), name)) text_[slots_[at]] |= more_alike;
      slots_[at] = rec;
    });
  }

  uint64_t basis_;
  std::string dir_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  struct timespec ctime_ = {};
  int fd_ = -1;
  bool on_disc_ = false;         // the open of `fd_` proved it lies on the disc
  std::string text_;             // the names' records, back to back
  size_t count_ = 0;             // names in `text_`
  std::vector<uint32_t> slots_;  // where a name's record starts, or none
};

// What the search of one directory needs to report an entry.
struct entry_info {
  uint8_t attrib;
  bool link;  // a symbolic link, `st` its target's
  struct stat st;
};

// Gives the DOS attributes of `name` in the directory `dir`, open as
// `dirfd`.  A symbolic link counts as what it points to when that lies on
// the disc (`root`); a broken one or one leading off the disc, like a
// device, pipe or socket, is a system entry that the conversion never
// asks for, reported with the link's own size and date.  False, errno
// set, when it cannot be stat'ed.
bool stat_entry(const disc_root& root, const std::string& dir, int dirfd, const char* name,
                entry_info* e) {
  if (fstatat(dirfd, name, &e->st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  e->link = S_ISLNK(e->st.st_mode);
  if (e->link) {
    struct stat target;
    if (fstatat(dirfd, name, &target, 0) == 0 && root.holds_path(path_in(dir, name)))
      e->st = target;
  }
  // A directory is FA_DIREC alone whatever its write bits: no directory of
  // a mounted CD-ROM is writable, and the walk takes only entries that are
  // exactly FA_DIREC.
  if (S_ISDIR(e->st.st_mode))
    e->attrib = FA_DIREC;
  else if (S_ISREG(e->st.st_mode))
    e->attrib = FA_ARCH | ((e->st.st_mode & 0222) == 0 ? FA_RDONLY : 0);
  else
    e->attrib = FA_SYSTEM;
  if (name[0] == '.') e->attrib |= FA_HIDDEN;
  return true;
}

// The facts of an entry that stat_entry() found, its date on `clock`: for
// a search's record and for a lookup's, which views its name elsewhere.
template <typename Out>
void take_facts(const entry_info& e, local_clock& clock, Out* out) {
  out->attrib = e.attrib;
  out->link = e.link;
  out->size = static_cast<int64_t>(e.st.st_size);
  out->dev = static_cast<uint64_t>(e.st.st_dev);
  out->ino = static_cast<uint64_t>(e.st.st_ino);
  pack_dos_time(clock, e.st.st_mtime, &out->fdate, &out->ftime);
}

// The entry `name` as the search reports it.
void take_entry(std::string_view name, const entry_info& e, local_clock& clock, volume_entry* out) {
  take_facts(e, clock, out);
  out->name.assign(name);
}

// True when the directory itself says (in `type`, a d_type) that an entry
// is neither a directory nor a link that might lead to one.  A file system
// that does not say (DT_UNKNOWN) proves nothing.
bool surely_no_directory(unsigned char type) {
  return type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
}

// Whether a wildcard search must stat `name` to know if it is reported:
// false when the name, or the directory's word on its type, rules it out.
bool worth_a_stat(const entry_query& q, std::string_view name, unsigned char type) {
  if ((q.required & FA_DIREC) && surely_no_directory(type)) return false;
  if (name[0] == '.' && !(q.attrib & FA_HIDDEN)) return false;
  return dos_match(q.pattern, name);
}

}  // namespace

// One directory of the tree.  Its index is read again, in place, when a
// search finds the directory changed; a search in progress keeps its
// candidates by name, so that this does not pull them from under it.
class tree_dir : public volume_dir {
 public:
  tree_dir(const disc_root& root, local_clock& clock, link_counts& links, std::string path,
           uint64_t basis)
      : root_(root), clock_(clock), links_(links), path_(std::move(path)), index_(basis) {}

  const std::string& path() const { return path_; }
  // Gives back what reading the directory left unused, before it is held.
  void trim() { index_.trim(); }
  // The bytes it holds in memory.
  size_t footprint() const {
    return sizeof *this + path_.capacity() + index_.footprint() + found_.name.capacity();
  }

  // Makes this the directory `path`, unread, keeping the room of its
  // buffers.
  void retarget(std::string_view path) {
    path_.assign(path);
    checked_ = false;
    probe_.reset();
  }

  // Reads the directory; 0 or the errno telling why it cannot be read.
  // One that could not be read is looked at again by the next search.
  int read() {
    int err = index_.build(root_, path_);
    checked_ = current_ = err == 0;
    searchable_ = false;
    return err;
  }

  // The one name here folding like `name`, as the index holds it (a NUL
  // after it); empty when there is none or there are several, or the
  // index is not read.
  std::string_view only_alike(std::string_view name) const {
    return index_.dir().empty() ? std::string_view() : index_.only_alike(name);
  }
  // True when the directory was read, or found unchanged, since it was
  // given out from those held, and holds no name folding like `name`.
  bool lacks(std::string_view name) const {
    return current_ && !index_.dir().empty() && index_.none_alike(name);
  }
  // The directory is given out again after it was held: the first lookup
  // that misses looks whether it changed meanwhile.
  void unhold() { current_ = false; }
  // The directory open, for opening its files relative to it; fd -1 when
  // its index could not be read.
  open_dir_at at() const { return index_.dir().empty() ? open_dir_at{} : index_.at(); }

  bool find_file(std::string_view name, file_facts* f) override;
  bool search(dir_cursor* c, failure* why) override;
  bool next(dir_cursor* c, volume_entry* e, failure* why) override;
  std::unique_ptr<byte_source> open(std::string_view name, failure* why) override;

 private:
  int read_if_changed();
  void take_candidates(dir_cursor* c, const std::set<std::string>& tried) const;

  const disc_root& root_;
  local_clock& clock_;  // the volume's: dates are turned on one clock
  link_counts& links_;  // the volume's
  std::string path_;
  dir_index index_;
  // Read for the search at hand, so that it need not look again whether
  // the directory changed.
  bool checked_ = false;
  // An entry was stat'ed relative to the directory since it was read: the
  // directory may be searched, not only read.
  bool searchable_ = false;
  // The index is the directory as this conversion found it: a name it
  // lacks is absent.
  bool current_ = false;
  dir_cursor probe_;    // the lookup of find_file()
  volume_entry found_;  // and what it found
};

// Makes the index hold the directory as it is now: checks the directory
// and reads it again if it changed.  0 or the errno telling why it cannot
// be searched.
int tree_dir::read_if_changed() {
  if (checked_) {
    checked_ = false;
    return 0;
  }
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (!index_.fresh(path_, st)) return read();
  current_ = true;
  return 0;
}

// Sets the search's candidates from the index, leaving out `tried`: for a
// literal pattern the names that fold like it, its own spelling first; for
// a wildcard the names that may match, in directory order.
void tree_dir::take_candidates(dir_cursor* c, const std::set<std::string>& tried) const {
  if (!c->query.wildcard) {
    index_.lookup(c->query.pattern, &c->names, c->query.names_only && tried.empty() ? &c->types : nullptr);
  } else {
    // Counted first, so that the candidates of a directory of thousands
    // take their room once, not twice and a half of it while they grow.
    size_t count = 0;
    index_.each_name([&](std::string_view name, unsigned char type) {
      count += worth_a_stat(c->query, name, type);
    });
    c->names.clear();
    c->names.reserve(count);
    c->types.clear();
    bool types = c->query.names_only && tried.empty();
    if (types) c->types.reserve(count);
    index_.each_name([&](std::string_view name, unsigned char type) {
      if (!worth_a_stat(c->query, name, type)) return;
      c->names.emplace_back(name);
      if (types) c->types.push_back(type);
    });
  }
  if (!tried.empty()) {
    std::erase_if(c->names, [&](const std::string& n) { return tried.count(n); });
    c->types.clear();  // what is left is stat'ed
  }
  c->next = 0;
}

// A literal name the index holds costs no system call but the stat of
// the candidate, which tells whether it is still there: every list line
// is looked up that way.
bool tree_dir::search(dir_cursor* c, failure* why) {
  if (!c->query.wildcard && !index_.dir().empty()) {
    index_.lookup(c->query.pattern, &c->names, c->query.names_only ? &c->types : nullptr);
    c->next = 0;
    if (!c->names.empty()) {
      checked_ = false;
      return true;
    }
  }
  if (int err = read_if_changed()) {
    *why = failure::system("search", path_, err);
    return false;
  }
  take_candidates(c, {});
  return true;
}

// The one loop of a tree search: the next candidate, its attributes, the
// match, the record.  A candidate gone means the directory changed behind
// the index: it is read again, once per search, and the names not tried
// yet taken anew.  A literal name the directory lists but that cannot be
// reached (no search permission on the directory) makes the search end as
// one that could not search, not with "no more files"; a wildcard passes
// over what it cannot reach, as readdir and stat would.
// A search for names alone takes the directory's word for a directory
// once a stat here has shown the directory can be searched at all, and
// for an ordinary file of a literal name even before: whether that one
// can be reached, its open tells.  Links and the names of a file system
// that does not say are stat'ed.
bool tree_dir::next(dir_cursor* c, volume_entry* out, failure* why) {
  while (c->next < c->names.size()) {
    const std::string& name = c->names[c->next];
    uint8_t type = c->next < c->types.size() ? c->types[c->next] : uint8_t{DT_UNKNOWN};
    bool dir_known = type == DT_DIR && searchable_;
    bool file_known = type == DT_REG && !c->query.wildcard &&
                      !(c->query.required & (FA_RDONLY | FA_ARCH));
    if (dir_known || file_known) {
      ++c->next;
      uint8_t attrib = (dir_known ? FA_DIREC : FA_ARCH) | (name[0] == '.' ? FA_HIDDEN : 0);
      if (!c->query.reportable(attrib)) continue;
      out->name.assign(name);
      out->attrib = attrib;
      out->link = out->no_subdirs = false;
      out->size = out->dev = out->ino = 0;
      out->fdate = out->ftime = 0;
      return true;
    }
    entry_info e;
    if (!stat_entry(root_, path_, index_.fd(), name.c_str(), &e)) {
      int err = errno;
      if (err == ENOENT && !c->refreshed) {
        std::set<std::string> tried(c->names.begin(),
                                    c->names.begin() + static_cast<ptrdiff_t>(c->next));
        c->refreshed = true;
        if (int rerr = read()) {
          *why = failure::system("search", path_, rerr);
          return false;
        }
        checked_ = false;
        take_candidates(c, tried);
        continue;
      }
      if (err != ENOENT && !c->query.wildcard)
        c->unreachable = failure::system("search", path_in(path_, name), err);
      ++c->next;
      continue;
    }
    ++c->next;
    searchable_ = true;
    if (!c->query.reportable(e.attrib)) continue;
    take_entry(name, e, clock_, out);
    // A directory of link count 2 on this directory's file system has
    // none below it: its own name and its "." are all its links.
    out->no_subdirs = !e.link && S_ISDIR(e.st.st_mode) && e.st.st_nlink == 2 &&
                      e.st.st_dev == index_.dev() && links_.exact(e.st.st_dev, index_.fd());
    return true;
  }
  if (c->unreachable) *why = std::move(c->unreachable);
  return false;
}

// The search for the literal name with attribute 0.
// Every list line comes here: when the index holds one name that folds
// like it, that name is stat'ed and reported where it stands, and nothing
// else is done.
// A name the index does not hold is absent with no system call once the
// index is known current (read for the conversion at hand, or looked at
// again since it was held): a disc does not gain files while it is
// converted.
// Several such names, or a stat that fails (the name gone, the directory
// changed), take the whole search, which orders them, reads the directory
// again or says why; its entry is kept here.
bool tree_dir::find_file(std::string_view name, file_facts* f) {
  std::string_view only = only_alike(name);
  if (only.empty() && lacks(name)) return false;
  entry_info e;
  if (!only.empty() && stat_entry(root_, path_, index_.fd(), only.data(), &e)) {
    checked_ = false;  // as after a search that found candidates
    if (!entry_query().reportable(e.attrib)) return false;
    take_facts(e, clock_, f);
    f->name = only;  // the index's own spelling: no copy
    return true;
  }
  probe_.reset();
  probe_.query.pattern.assign(name);
  failure why;
  if (!search(&probe_, &why) || !next(&probe_, &found_, &why)) return false;
  *f = {found_.name, found_.attrib, found_.link, found_.size,
        found_.fdate, found_.ftime, found_.dev, found_.ino};
  return true;
}

// The exact name first; a name that differs only in case is looked up in
// the index, as a CD-ROM mounted on Linux reports files.bbs where DOS
// would have found FILES.BBS.
std::unique_ptr<byte_source> tree_dir::open(std::string_view name, failure* why) {
  *why = failure();
  std::string path = path_in(path_, name);
  int64_t size = 0;
  std::string exact(name);
  int fd = open_ordinary(root_, path, why, &size, at(), exact.c_str());
  if (fd < 0 && why->sys_errno() == ENOENT) {
    file_facts f;
    if (!find_file(name, &f)) return nullptr;  // absent, as the open said
    path = path_in(path_, f.name);
    fd = open_ordinary(root_, path, why, &size, at(), std::string(f.name).c_str());
  }
  if (fd < 0) return nullptr;
  return std::make_unique<fd_source>(fd, std::move(path), size);
}

namespace {

// The room for directories held: at some 1.5 KiB each, the few hundred
// with lists and subdirectories of a disc of a thousand directories or
// more, little beside what a run needs anyway (a directory without
// subdirectories is read in its turn, not held).  A bigger disc has the
// rest read again.
constexpr size_t held_room = 512 << 10;

// Half the descriptors the process may open: the other half is room for
// the lists, the listings and the images a run opens besides.
size_t held_descriptors() {
  struct rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  return lim.rlim_cur == RLIM_INFINITY ? 4096 : static_cast<size_t>(lim.rlim_cur / 2);
}

}  // namespace

tree_volume::tree_volume() : tree_volume(held_room, held_descriptors()) {}

tree_volume::tree_volume(size_t held_bytes, size_t held_count)
    : basis_(0xcbf29ce484222325u ^ std::random_device{}()), held_(held_bytes, held_count) {}

tree_volume::~tree_volume() = default;

// The directory given out last, or one held, or the directory read now.
std::shared_ptr<tree_dir> tree_volume::at(std::string_view path, failure* why) {
  if (last_ && last_->path() == path) return last_;
  if (std::shared_ptr<volume_dir> kept = held_.take(path)) {
    last_ = std::static_pointer_cast<tree_dir>(std::move(kept));
    last_->unhold();
    return last_;
  }
  // The directory given out last is read again in place when nothing else
  // holds it, so that its buffers are not freed and made anew for each
  // directory of the disc.
  std::shared_ptr<tree_dir> d;
  if (last_ && last_.use_count() == 1) {
    d = std::move(last_);
    d->retarget(path);
  } else {
    d = std::make_shared<tree_dir>(root_, clock_, links_, std::string(path), basis_);
  }
  if (int err = d->read()) {
    *why = failure::system("search", std::string(path), err);
    return nullptr;
  }
  last_ = d;
  return d;
}

std::shared_ptr<volume_dir> tree_volume::dir(std::string_view path, failure* why) {
  return at(path, why);
}

bool tree_volume::hold(std::string_view path) {
  if (!last_ || last_->path() != path) return false;
  last_->trim();
  return held_.hold(path, last_, last_->footprint());
}

// The directory is read first: its lines' lookups read it anyway, and
// when it holds one name folding like `name`, that spelling is opened,
// which on a disc mounted with lower-case names spares the open that
// fails.  Failing that (a directory that cannot be read, several names
// alike, an open that fails), the exact name is tried, and only when it
// does not exist is a name differing in case looked for.
std::unique_ptr<byte_source> tree_volume::open(std::string_view dir_path, std::string_view name,
                                               failure* why) {
  *why = failure();
  int64_t size = 0;
  failure dir_why;
  if (std::shared_ptr<tree_dir> d = at(dir_path, &dir_why)) {
    if (std::string_view only = d->only_alike(name); !only.empty()) {
      std::string path = path_in(dir_path, only);
      // `only` has a NUL after it in the index.
      int fd = open_ordinary(root_, path, why, &size, d->at(), only.data());
      if (fd >= 0) return std::make_unique<fd_source>(fd, std::move(path), size);
      *why = failure();
    }
  }
  std::string path = path_in(dir_path, name);
  int fd = open_ordinary(root_, path, why, &size);
  if (fd < 0 && why->sys_errno() == ENOENT) {
    std::shared_ptr<tree_dir> d = at(dir_path, &dir_why);
    file_facts f;
    if (!d || !d->find_file(name, &f)) return nullptr;  // absent, as the open said
    path = path_in(dir_path, f.name);
    fd = open_ordinary(root_, path, why, &size, d->at(), std::string(f.name).c_str());
  }
  if (fd < 0) return nullptr;
  return std::make_unique<fd_source>(fd, std::move(path), size);
}
