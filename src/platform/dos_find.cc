// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS directory search over opendir/readdir and stat; a path into an
// image file searches the image's directories instead.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/image_path.h"
#include "platform/iso_image.h"

namespace {

bool has_wildcard(std::string_view pattern) {
  for (char c : pattern)
    if (c == '*' || c == '?') return true;
  return false;
}

// What the search of one directory needs to report an entry.
struct entry_info {
  uint8_t attrib;
  bool link;  // a symbolic link, `st` its target's
  struct stat st;
};

// Gives the DOS attributes of `name` in the directory open as `dirfd`
// (AT_FDCWD with a full path).  A symbolic link counts as what it points
// to; a broken one, like a device, pipe or socket, is a system entry that
// the conversion never asks for.  False when the entry is gone.
bool stat_entry(int dirfd, const char* path, std::string_view name, entry_info* e) {
  if (fstatat(dirfd, path, &e->st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  e->link = S_ISLNK(e->st.st_mode);
  if (e->link) {
    struct stat target;
    if (fstatat(dirfd, path, &target, 0) == 0) e->st = target;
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
  if (!name.empty() && name[0] == '.') e->attrib |= FA_HIDDEN;
  return true;
}

// DOS reports hidden, system and label entries only when asked for each of
// their bits, and directories only when asked for directories.
bool reportable(uint8_t entry_attrib, int attrib) {
  const uint8_t special = FA_HIDDEN | FA_SYSTEM | FA_LABEL;
  if ((entry_attrib & special & ~attrib) != 0) return false;
  return !(entry_attrib & FA_DIREC) || (attrib & FA_DIREC);
}

void fill(ffblk* blk, std::string_view name, const entry_info& e) {
  blk->ff_attrib = e.attrib;
  blk->ff_link = e.link;
  blk->ff_fsize = static_cast<int64_t>(e.st.st_size);
  blk->ff_name.assign(name);
  blk->ff_dev = static_cast<uint64_t>(e.st.st_dev);
  blk->ff_ino = static_cast<uint64_t>(e.st.st_ino);
  pack_dos_time(e.st.st_mtime, &blk->ff_fdate, &blk->ff_ftime);
}

// Names of one directory by their folded spelling, for literal lookups.
// Every lookup goes through it, also when the exact spelling exists: a file
// system that ignores case (a CD-ROM mounted by the kernel) finds FOO.ZIP
// for foo.zip, and the listing must show the directory's own spelling.
// Only the most recently used directory is kept, so memory stays that of
// one directory however many are searched; the directory's identity and
// change time tell when it must be read again.
// Not thread-safe: the utility searches from one thread.
class dir_index {
 public:
  dir_index() = default;
  ~dir_index() { close(); }
  dir_index(const dir_index&) = delete;
  dir_index& operator=(const dir_index&) = delete;

  // The directory indexed, "" when none is.
  const std::string& dir() const { return dir_; }
  // The indexed directory, open: names are looked up relative to it.
  int fd() const { return fd_; }

  bool fresh(const std::string& path, const struct stat& st) const {
    return !dir_.empty() && dir_ == path && dev_ == st.st_dev && ino_ == st.st_ino &&
           ctime_.tv_sec == st.st_ctim.tv_sec && ctime_.tv_nsec == st.st_ctim.tv_nsec;
  }

  // Reads `path` afresh.  Returns 0 or the errno telling why it cannot be
  // read.
  int build(const std::string& path) {
    dir_.clear();
    entries_.clear();
    text_.clear();
    close();
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return errno;
    struct stat st;
    if (fstat(fd_, &st) != 0) return fail();
    if (int err = read_entries()) return fail(err);
    hash_entries();
    dir_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    ctime_ = st.st_ctim;
    return 0;
  }

  // Sets `out` to the names that fold like `name`: `name` itself first if
  // the directory holds it, then the others in readdir order.
  void lookup(std::string_view exact, std::vector<std::string>* out) const {
    out->clear();
    uint32_t head = find(exact);
    for (uint32_t i = head; i != none; i = entries_[i].next_alike)
      if (name(i) == exact) out->emplace_back(exact);
    for (uint32_t i = head; i != none; i = entries_[i].next_alike)
      if (name(i) != exact) out->emplace_back(name(i));
  }

  // Calls `f` with every name and its d_type, in readdir order.
  template <typename F>
  void each_name(F f) const {
    for (uint32_t i = 0; i < entries_.size(); ++i) f(name(i), entries_[i].type);
  }

 private:
  static constexpr uint32_t none = UINT32_MAX;

  // One name: where it and its folded spelling stand in `text_`, and the
  // next name that folds alike.  The first of such names also knows the
  // last, so that a directory of many alike names is still read in linear
  // time.
  struct entry {
    uint32_t at;
    uint32_t size;
    unsigned char type;  // d_type: what the directory says the entry is
    uint32_t next_alike = none;
    uint32_t last_alike = none;
  };

  std::string_view name(uint32_t i) const { return {text_.data() + entries_[i].at, entries_[i].size}; }
  std::string_view folded_name(uint32_t i) const {
    return {text_.data() + entries_[i].at + entries_[i].size, entries_[i].size};
  }

  int fail(int err = errno) {
    close();
    return err;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Every name in readdir order, each followed by its folded spelling.
  int read_entries() {
    alignas(struct dirent64) char buf[32768];
    for (;;) {
      ssize_t n = getdents64(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      for (ssize_t pos = 0; pos < n;) {
        const auto* ent = reinterpret_cast<const struct dirent64*>(buf + pos);
        pos += ent->d_reclen;
        std::string_view name = ent->d_name;
        if (text_.size() + 2 * name.size() > UINT32_MAX || entries_.size() >= none) return ENOMEM;
        entries_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(name.size()),
                            ent->d_type});
        text_.append(name);
        text_.append(name);
        for (auto c = text_.end() - static_cast<std::ptrdiff_t>(name.size()); c != text_.end(); ++c)
          *c = folded_char(*c);
      }
    }
  }

  // FNV-1a of the folded spelling, from a start drawn once per run, so
  // that no directory's names can be chosen to fall on one slot.
  static uint64_t hash(std::string_view name) {
    static const uint64_t basis = 0xcbf29ce484222325u ^ std::random_device{}();
    uint64_t h = basis;
    for (char c : name) h = (h ^ static_cast<unsigned char>(folded_char(c))) * 0x100000001b3u;
    return h ^ (h >> 29);
  }

  static bool folds_to(std::string_view folded, std::string_view name) {
    if (folded.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (folded[i] != folded_char(name[i])) return false;
    return true;
  }

  // Open addressing over the first name of each folded spelling.
  void hash_entries() {
    size_t want = 16;
    while (want < 2 * entries_.size()) want *= 2;
    slots_.assign(want, none);
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      uint32_t& slot = slots_[slot_at(folded_name(i))];
      if (slot == none) {
        slot = i;
        entries_[i].last_alike = i;
        continue;
      }
      entry& head = entries_[slot];
      entries_[head.last_alike].next_alike = i;
      head.last_alike = i;
    }
  }

  // The slot that holds the first name folding like `name`, or the empty
  // one it would go in.
  size_t slot_at(std::string_view name) const {
    size_t mask = slots_.size() - 1;
    size_t at = hash(name) & mask;
    while (slots_[at] != none && !folds_to(folded_name(slots_[at]), name)) at = (at + 1) & mask;
    return at;
  }

  uint32_t find(std::string_view name) const {
    return slots_.empty() ? none : slots_[slot_at(name)];
  }

  std::string dir_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  struct timespec ctime_ = {};
  int fd_ = -1;
  std::string text_;  // names and folded names, back to back
  std::vector<entry> entries_;
  std::vector<uint32_t> slots_;
};

dir_index& cached_index() {
  static dir_index index;
  return index;
}

// The names to try for a literal pattern in directory `dir`: its own
// spelling first, then the others that fold alike, in readdir order.  A
// hit in the index costs no system call; a miss, another directory or
// `rebuild` checks the directory and reads it again if it changed.
// Returns 0 or the errno telling why the directory cannot be searched.
int literal_names(const std::string& dir, const std::string& pattern, bool rebuild,
                  std::vector<std::string>* out) {
  dir_index& index = cached_index();
  if (!rebuild && index.dir() == dir) {
    index.lookup(pattern, out);
    if (!out->empty()) return 0;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (index.fresh(dir, st)) return 0;
  }
  if (int err = index.build(dir)) return err;
  index.lookup(pattern, out);
  return 0;
}

}  // namespace

// A search in progress: a stream over readdir for a wildcard pattern, the
// names a literal one still has to try, or the matches in an image.
struct find_state {
  std::string dir;
  std::string pattern;
  int attrib = 0;
  int required = 0;  // attributes an entry must hold all of

  DIR* stream = nullptr;  // wildcard search over readdir

  // Literal search: the names still to try; or, with `listed`, a
  // wildcard search's names taken from the index.
  bool listed = false;
  std::vector<std::string> names;
  size_t next = 0;
  bool rebuilt = false;

  // Search inside an image: its directory, held for the entries matched.
  std::shared_ptr<const iso_dir> image_dir;
  std::vector<uint32_t> image_hits;
  iso_entry image_entry;
  uint64_t image_device = 0;

  ~find_state() {
    if (stream) closedir(stream);
  }
};

namespace {

// The state of the search finished last, kept for the next one: a lookup
// per FILES.BBS line then allocates nothing.
std::unique_ptr<find_state>& spare_state() {
  static std::unique_ptr<find_state> spare;
  return spare;
}

std::unique_ptr<find_state, find_state_free> new_state() {
  if (find_state* state = spare_state().release())
    return std::unique_ptr<find_state, find_state_free>(state);
  return std::unique_ptr<find_state, find_state_free>(new find_state);
}

}  // namespace

// A finished state is made anew in place, every member as a new one has
// it, but its directory and names keep the room they had.
void find_state_free::operator()(find_state* state) const {
  if (spare_state()) {
    delete state;
    return;
  }
  std::string dir = std::move(state->dir);
  std::vector<std::string> names = std::move(state->names);
  std::vector<uint32_t> image_hits = std::move(state->image_hits);
  iso_entry image_entry = std::move(state->image_entry);
  state->~find_state();
  new (state) find_state;
  state->dir = std::move(dir);
  state->dir.clear();
  state->names = std::move(names);
  state->names.clear();
  state->image_hits = std::move(image_hits);
  state->image_hits.clear();
  state->image_entry = std::move(image_entry);
  spare_state().reset(state);
}

namespace {

int end_search(ffblk* blk, int err) {
  blk->ff_reserved.reset();
  errno = err;
  return -1;
}

std::string path_in(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// True when the directory itself says (in `type`, a d_type) that an entry
// is neither a directory nor a link that might lead to one.  A file system
// that does not say (DT_UNKNOWN) proves nothing.
bool surely_no_directory(unsigned char type) {
  return type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
}

// Whether a wildcard search must stat `name` to know if it is reported:
// false when the name, or the directory's word on its type, rules it out.
bool worth_a_stat(const find_state& s, std::string_view name, unsigned char type) {
  if ((s.required & FA_DIREC) && surely_no_directory(type)) return false;
  if (name[0] == '.' && !(s.attrib & FA_HIDDEN)) return false;
  return dos_match(s.pattern, name);
}

// Gives the attributes of `name` in the search's directory: relative to
// the index's open directory when it holds that one, which spares the
// kernel the walk down the path.
bool stat_in_dir(const find_state& s, const std::string& name, entry_info* e) {
  const dir_index& index = cached_index();
  if (index.dir() == s.dir) return stat_entry(index.fd(), name.c_str(), name, e);
  return stat_entry(AT_FDCWD, path_in(s.dir, name).c_str(), name, e);
}

// Reports the next of the names a wildcard search took from the index.
// One gone since is passed over, as readdir would not have shown it.
int next_listed(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  while (s.next < s.names.size()) {
    const std::string& name = s.names[s.next++];
    entry_info e;
    if (!stat_in_dir(s, name, &e)) continue;
    if (!reportable(e.attrib, s.attrib)) continue;
    fill(blk, name, e);
    return 0;
  }
  return end_search(blk, ENMFILE);
}

// Reports the next entry of a wildcard search.
int next_wildcard(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  if (s.listed) return next_listed(blk);
  while (struct dirent* ent = readdir(s.stream)) {
    std::string_view name = ent->d_name;
    if (!worth_a_stat(s, name, ent->d_type)) continue;
    entry_info e;
    if (!stat_entry(dirfd(s.stream), ent->d_name, name, &e)) continue;
    if (!reportable(e.attrib, s.attrib)) continue;
    fill(blk, name, e);
    return 0;
  }
  return end_search(blk, ENMFILE);
}

// Replaces the names of a literal search by those of a freshly read
// directory, leaving out the ones already tried.
int relist(find_state& s) {
  std::vector<std::string> tried(s.names.begin(), s.names.begin() + s.next);
  std::vector<std::string> fresh;
  if (int err = literal_names(s.dir, s.pattern, true, &fresh)) return err;
  s.names.clear();
  for (auto& n : fresh) {
    if (std::find(tried.begin(), tried.end(), n) == tried.end())
      s.names.push_back(std::move(n));
  }
  s.next = 0;
  s.rebuilt = true;
  return 0;
}

// Reports the next name of a literal search that folds like the pattern.
// A name the index holds but stat no longer finds means the directory
// changed behind the index: it is read again, once per search.
int next_literal(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  int err = ENMFILE;
  while (s.next < s.names.size()) {
    const std::string& name = s.names[s.next];
    entry_info e;
    if (!stat_in_dir(s, name, &e)) {
      err = errno;
      if (!s.rebuilt) {
        if (int rerr = relist(s)) return end_search(blk, rerr);
        err = ENMFILE;
        continue;
      }
      ++s.next;
      continue;
    }
    ++s.next;
    if (!reportable(e.attrib, s.attrib)) continue;
    fill(blk, name, e);
    return 0;
  }
  // A name listed but not reachable (no search permission) is no "no more
  // files": the directory could not be searched.
  if (err == ENOENT) err = ENMFILE;
  return end_search(blk, err);
}

// Reports the next match of a search inside an image.
int next_in_image(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  while (s.next < s.image_hits.size()) {
    iso_entry& e = s.image_entry;
    s.image_dir->entry(s.image_hits[s.next++], &e);
    if (!reportable(e.attrib, s.attrib)) continue;
    blk->ff_attrib = e.attrib;
    blk->ff_link = false;
    blk->ff_fsize = e.size;
    blk->ff_name = e.name;
    blk->ff_fdate = e.fdate;
    blk->ff_ftime = e.ftime;
    blk->ff_dev = s.image_device;
    blk->ff_ino = e.lsn();
    return 0;
  }
  return end_search(blk, ENMFILE);
}

// Starts the search of `inner`, a path inside `image`.
int first_in_image(iso_image& image, const std::string& inner, ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  size_t slash = inner.rfind('/');
  std::string dir = slash == std::string::npos ? "" : inner.substr(0, slash);
  s.image_dir = image.dir(dir);
  if (!s.image_dir) return end_search(blk, errno);
  s.image_device = image.device();
  s.image_dir->find(std::string_view(inner).substr(slash == std::string::npos ? 0 : slash + 1),
                   &s.image_hits);
  return next_in_image(blk);
}

// Takes a wildcard search's names from the index when it holds the
// directory unchanged, as the walk finds it right after converting the
// directory: the directory need not be read again.  The names are those
// readdir gave, in its order, less those next_wildcard would pass over
// before a stat.
bool list_from_index(find_state& s) {
  const dir_index& index = cached_index();
  if (index.dir() != s.dir) return false;
  struct stat st;
  if (stat(s.dir.c_str(), &st) != 0 || !index.fresh(s.dir, st)) return false;
  index.each_name([&](std::string_view name, unsigned char type) {
    if (worth_a_stat(s, name, type)) s.names.emplace_back(name);
  });
  s.listed = true;
  return true;
}

// Starts the search of `s` on the tree: for a wildcard pattern the names
// of the index or a stream over readdir, for a literal one the names to
// try.  Returns 0 or the errno telling why the directory cannot be
// searched.
int start_on_tree(find_state& s) {
  if (has_wildcard(s.pattern)) {
    if (list_from_index(s)) return 0;
    s.stream = opendir(s.dir.c_str());
    return s.stream ? 0 : errno;
  }
  return literal_names(s.dir, s.pattern, false, &s.names);
}

// Continues the search of `s` on the tree.
int next_on_tree(ffblk* blk) {
  const find_state& s = *blk->ff_reserved;
  return s.stream || s.listed ? next_wildcard(blk) : next_literal(blk);
}

int next_entry(ffblk* blk) {
  find_state* s = blk->ff_reserved.get();
  if (!s) return end_search(blk, ENMFILE);
  if (s->image_dir) return next_in_image(blk);
  return next_on_tree(blk);
}

// Passes over the entries found that lack a required attribute; `found` is
// what the search last returned.
int keep_required(ffblk* blk, int found) {
  while (found == 0) {
    int required = blk->ff_reserved->required;
    if ((blk->ff_attrib & required) == required) return 0;
    found = next_entry(blk);
  }
  return found;
}

}  // namespace

// Starts a search.  A wildcard pattern streams over readdir.  A literal
// one, which is how every FILES.BBS line is looked up, goes through the
// cached index of the directory, so a directory is not read again for
// every line.  A path that runs through a regular file leads into an
// image.
int findfirst(const std::string& path, ffblk* blk, int attrib, int required) {
  blk->ff_reserved.reset();
  std::unique_ptr<find_state, find_state_free> state = new_state();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    state->dir.assign(".");
  else
    state->dir.assign(path, 0, slash == 0 ? 1 : slash);
  state->pattern.assign(path, slash == std::string::npos ? 0 : slash + 1);
  state->attrib = attrib;
  state->required = required;
  find_state& s = *state;
  blk->ff_reserved = std::move(state);

  image_path where;
  if (int err = resolve_path(path, [&] { return start_on_tree(s); }, &where))
    return end_search(blk, err);
  if (where.image) return keep_required(blk, first_in_image(*where.image, where.inner, blk));
  return keep_required(blk, next_on_tree(blk));
}

int findnext(ffblk* blk) { return keep_required(blk, next_entry(blk)); }
