// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS directory search: on a tree, every search takes its candidates
// from the index of its directory and runs one loop over them (candidate,
// attributes, match, record); a path into an image file searches the
// image's directories instead.
#include "platform/dos_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/archive_library.h"
#include "platform/iso_image.h"

// The names of one tree directory as getdents gave them, for the searches
// of that directory: every name once, in directory order, and an open
// addressed hash over them by folded spelling, so that a literal lookup
// costs no scan.  Beside each name it keeps two bytes (its d_type with a
// flag, and its length) and its hash slots: under 16 bytes a name in all.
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
  // The indexed directory, open: names are looked up relative to it.
  int fd() const { return fd_; }

  // True when the index holds `path` as `st` shows it now: the same
  // directory, not changed since it was read.
  bool fresh(const std::string& path, const struct stat& st) const {
    return !dir_.empty() && dir_ == path && dev_ == st.st_dev && ino_ == st.st_ino &&
           ctime_.tv_sec == st.st_ctim.tv_sec && ctime_.tv_nsec == st.st_ctim.tv_nsec;
  }

  // Reads `path` afresh; 0 or the errno telling why it cannot be read.
  int build(const std::string& path) {
    dir_.clear();
    text_.clear();
    slots_.clear();
    count_ = 0;
    close();
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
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
  // if the directory holds it, then the others in directory order.
  void lookup(std::string_view exact, std::vector<std::string>* out) const {
    out->clear();
    if (slots_.empty()) return;
    size_t mask = slots_.size() - 1;
    for (size_t at = hash(exact) & mask; slots_[at] != none; at = (at + 1) & mask) {
      uint32_t rec = slots_[at];
      std::string_view name = name_at(rec);
      if (!folds_alike(name, exact)) continue;
      out->emplace_back(name);
      // The exact spelling goes to the front, the others keep their order.
      if (name == exact)
        for (size_t i = out->size() - 1; i > 0; --i) (*out)[i].swap((*out)[i - 1]);
      if (!(text_[rec] & more_alike)) break;
    }
  }

  // Calls `f` with every name and its d_type, in directory order.
  template <typename F>
  void each_name(F f) const {
    for (size_t at = 0; at < text_.size();) {
      std::string_view name = name_at(static_cast<uint32_t>(at));
      f(name, static_cast<unsigned char>(text_[at] & ~more_alike));
      at += name.size() + 2;
    }
  }

 private:
  static constexpr uint32_t none = UINT32_MAX;
  // In a record's first byte beside the d_type (which is below 16): a name
  // that folds alike lies further along the probe run, so a lookup that
  // found this one goes on.
  static constexpr char more_alike = '\x80';

  // The name whose record starts at `at`: its d_type byte, its length
  // byte (a Linux name has at most 255 bytes), then the name.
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

  // Every name in directory order, each as its d_type, its length and the
  // name.
  int read_names() {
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
        if (name.size() > UINT8_MAX) return ENAMETOOLONG;
        if (text_.size() + name.size() + 2 >= none) return ENOMEM;
        text_ += static_cast<char>(ent->d_type & 0x7f);
        text_ += static_cast<char>(name.size());
        text_.append(name);
        ++count_;
      }
    }
  }

  // FNV-1a of the folded spelling, from a start drawn once per context,
  // so that no directory's names can be chosen to fall on one slot.
  uint64_t hash(std::string_view name) const {
    uint64_t h = basis_;
    for (char c : name) h = (h ^ static_cast<unsigned char>(folded_char(c))) * 0x100000001b3u;
    return h ^ (h >> 29);
  }

  static bool folds_alike(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (folded_char(a[i]) != folded_char(b[i])) return false;
    return true;
  }

  // Linear probing with every name in a slot of its own, filled at most
  // two thirds and never full, so that every probe run ends.  Names that
  // fold alike hash alike, so they lie along one probe run in the order
  // they were put there: directory order; each but the last of them is
  // flagged more_alike.  Fewer than 3 n + 2 slots for n names: with the
  // two bytes of the record, under 16 bytes a name.
  void hash_names() {
    size_t want = 1;
    while (want < count_ + count_ / 2 + 1) want *= 2;
    slots_.assign(want, none);
    size_t mask = want - 1;
    each_name([&](std::string_view name, unsigned char) {
      auto rec = static_cast<uint32_t>(name.data() - 2 - text_.data());
      size_t at = hash(name) & mask;
      for (; slots_[at] != none; at = (at + 1) & mask)
        if (folds_alike(name_at(slots_[at]), name)) text_[slots_[at]] |= more_alike;
      slots_[at] = rec;
    });
  }

  uint64_t basis_;
  std::string dir_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  struct timespec ctime_ = {};
  int fd_ = -1;
  std::string text_;             // the names' records, back to back
  size_t count_ = 0;             // names in `text_`
  std::vector<uint32_t> slots_;  // where a name's record starts, or none
};

// A search in progress: the candidates of a tree search, or the matches
// in an image.
struct find_state {
  search_context* ctx = nullptr;
  std::string dir;
  std::string pattern;
  int attrib = 0;
  int required = 0;  // attributes an entry must hold all of
  bool wildcard = false;

  // Tree: the names still to try, from the index.
  std::vector<std::string> names;
  size_t next = 0;
  bool refreshed = false;  // the index was read again for this search
  failure unreachable;     // a listed name the search could not reach

  // Image: its directory, held for the entries matched.
  std::shared_ptr<const iso_dir> image_dir;
  std::vector<uint32_t> image_hits;  // places in image_dir
  iso_entry image_entry;             // the one reported last
  uint64_t image_device = 0;

  // Makes the state as a new one has it, keeping the room of its strings
  // and vectors for the next search.
  void reset() {
    ctx = nullptr;
    dir.clear();
    pattern.clear();
    attrib = required = 0;
    wildcard = false;
    names.clear();
    next = 0;
    refreshed = false;
    if (unreachable) unreachable = failure();
    image_dir.reset();
    image_hits.clear();  // image_entry keeps its room; every search fills it anew
    image_device = 0;
  }
};

search_context::search_context()
    : index_(std::make_unique<dir_index>(0xcbf29ce484222325u ^ std::random_device{}())),
      archives_(std::make_unique<archive_library>()) {}

search_context::~search_context() { delete spare_; }

// The state of the search finished last, made anew, or a new one.
std::unique_ptr<find_state, find_state_free> new_find_state(search_context& ctx) {
  find_state* state = ctx.spare_;
  ctx.spare_ = nullptr;
  if (!state) state = new find_state;
  state->ctx = &ctx;
  return std::unique_ptr<find_state, find_state_free>(state);
}

// A finished state is made anew in place, every member as a new one has
// it, but its strings and vectors keep the room they had.
void find_state_free::operator()(find_state* state) const {
  search_context* ctx = state->ctx;
  if (!ctx || ctx->spare_) {
    delete state;
    return;
  }
  state->reset();
  ctx->spare_ = state;
}

namespace {

// What the search of one directory needs to report an entry.
struct entry_info {
  uint8_t attrib;
  bool link;  // a symbolic link, `st` its target's
  struct stat st;
};

std::string path_in(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Gives the DOS attributes of `name` in the directory open as `dirfd`
// (AT_FDCWD with a full path).  A symbolic link counts as what it points
// to when that lies on the disc (`root`; `dir` is the directory searched,
// to resolve the link's path); a broken one or one leading off the disc, like a device, pipe or socket,
// is a system entry that the conversion never asks for, reported with the
// link's own size and date.  False, errno set, when it cannot be stat'ed.
bool stat_entry(const disc_root& root, const std::string& dir, int dirfd, const char* path,
                std::string_view name, entry_info* e) {
  if (fstatat(dirfd, path, &e->st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  e->link = S_ISLNK(e->st.st_mode);
  if (e->link) {
    struct stat target;
    if (fstatat(dirfd, path, &target, 0) == 0 && root.holds_path(path_in(dir, std::string(name))))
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
  if (!name.empty() && name[0] == '.') e->attrib |= FA_HIDDEN;
  return true;
}

// DOS reports hidden, system and label entries only when asked for each of
// their bits, and directories only when asked for directories; the search
// also asks for every bit of `required`.
bool reportable(uint8_t entry_attrib, const find_state& s) {
  const uint8_t special = FA_HIDDEN | FA_SYSTEM | FA_LABEL;
  if ((entry_attrib & special & ~s.attrib) != 0) return false;
  if ((entry_attrib & FA_DIREC) && !(s.attrib & FA_DIREC)) return false;
  return (entry_attrib & s.required) == s.required;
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

int end_search(ffblk* blk, failure why) {
  blk->ff_reserved.reset();
  blk->ff_failure = std::move(why);
  return -1;
}

// Two scans for one character each: find_first_of would look up each
// character of the pattern in the set.
bool has_wildcard(std::string_view pattern) {
  return pattern.find('*') != std::string_view::npos || pattern.find('?') != std::string_view::npos;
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

// Makes the index hold the search's directory as it is now: checks the
// directory and reads it again if it changed.  0 or the errno telling why
// it cannot be searched.
int index_dir(find_state& s) {
  dir_index& index = s.ctx->index();
  if (index.dir() == s.dir) {
    struct stat st;
    if (stat(s.dir.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (index.fresh(s.dir, st)) return 0;
  }
  return index.build(s.dir);
}

// Sets the search's candidates from the index, leaving out `tried`: for a
// literal pattern the names that fold like it, its own spelling first; for
// a wildcard the names that may match, in directory order.
void take_candidates(find_state& s, const std::set<std::string>& tried) {
  const dir_index& index = s.ctx->index();
  if (!s.wildcard) {
    index.lookup(s.pattern, &s.names);
  } else {
    s.names.clear();
    index.each_name([&](std::string_view name, unsigned char type) {
      if (worth_a_stat(s, name, type)) s.names.emplace_back(name);
    });
  }
  if (!tried.empty()) std::erase_if(s.names, [&](const std::string& n) { return tried.count(n); });
  s.next = 0;
}

// Starts the search of `s` on the tree; 0 or the errno telling why the
// directory cannot be searched.
// A literal name the index holds costs no system call, as every list line
// is looked up that way: the stat of the candidate tells whether it is
// still there.
int start_on_tree(find_state& s) {
  dir_index& index = s.ctx->index();
  if (!s.wildcard && index.dir() == s.dir) {
    index.lookup(s.pattern, &s.names);
    s.next = 0;
    if (!s.names.empty()) return 0;
  }
  if (int err = index_dir(s)) return err;
  take_candidates(s, {});
  return 0;
}

// Reads the directory again and takes its candidates anew, less the names
// already tried: a candidate gone means the directory changed behind the
// index.  Once per search.
int refresh(find_state& s) {
  std::set<std::string> tried(s.names.begin(), s.names.begin() + static_cast<ptrdiff_t>(s.next));
  s.refreshed = true;
  if (int err = s.ctx->index().build(s.dir)) return err;
  take_candidates(s, tried);
  return 0;
}

// Gives the attributes of `name` in the search's directory: relative to
// the index's open directory when it still holds that one, which spares
// the kernel the walk down the path.
bool stat_in_dir(const find_state& s, const std::string& name, entry_info* e) {
  const dir_index& index = s.ctx->index();
  const disc_root& root = s.ctx->root();
  if (index.dir() == s.dir) return stat_entry(root, s.dir, index.fd(), name.c_str(), name, e);
  return stat_entry(root, s.dir, AT_FDCWD, path_in(s.dir, name).c_str(), name, e);
}

// The one loop of a tree search: the next candidate, its attributes, the
// match, the record.  A literal name the directory lists but that cannot
// be reached (no search permission on the directory) makes the search end
// as one that could not search, not with "no more files"; a wildcard
// passes over what it cannot reach, as readdir and stat would.
int next_on_tree(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  while (s.next < s.names.size()) {
    const std::string& name = s.names[s.next];
    entry_info e;
    if (!stat_in_dir(s, name, &e)) {
      int err = errno;
      if (err == ENOENT && !s.refreshed) {
        if (int rerr = refresh(s)) return end_search(blk, failure::system("search", s.dir, rerr));
        continue;
      }
      if (err != ENOENT && !s.wildcard) s.unreachable = failure::system("search", path_in(s.dir, name), err);
      ++s.next;
      continue;
    }
    ++s.next;
    if (!reportable(e.attrib, s)) continue;
    fill(blk, name, e);
    return 0;
  }
  if (s.unreachable) return end_search(blk, std::move(s.unreachable));
  return end_search(blk, failure::end_of_search(s.dir));
}

// Reports the next match of a search inside an image.
int next_in_image(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  while (s.next < s.image_hits.size()) {
    iso_entry& e = s.image_entry;
    s.image_dir->entry(s.image_hits[s.next++], &e);
    if (!reportable(e.attrib, s)) continue;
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
  return end_search(blk, failure::end_of_search(s.dir));
}

// Starts the search of `s.pattern` in the image directory `dir`.
int search_image_dir(std::shared_ptr<const iso_dir> dir, uint64_t device, ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  s.image_dir = std::move(dir);
  s.image_device = device;
  if (s.wildcard)
    s.image_dir->find(s.pattern, &s.image_hits);
  else
    s.image_dir->lookup(s.pattern, &s.image_hits);
  return next_in_image(blk);
}

// Starts the search of `inner`, a path inside `image`, and keeps its
// directory for the searches after it.
int first_in_image(search_context& ctx, iso_image& image, const std::string& inner, ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  size_t slash = inner.rfind('/');
  std::string_view dir = slash == std::string::npos ? std::string_view() : std::string_view(inner).substr(0, slash);
  failure why;
  std::shared_ptr<const iso_dir> found = image.dir(dir, &why);
  if (!found) return end_search(blk, std::move(why));
  ctx.images().remember_searched(s.dir, found);
  return search_image_dir(std::move(found), image.device(), blk);
}

}  // namespace

// Starts a search.  A path into the image opened last goes there at once;
// any other is first searched on the tree, and only when the tree says a
// component is no directory is the path tried as one into an image file.
int findfirst(search_context& ctx, const std::string& path, ffblk* blk, int attrib,
              int required) {
  blk->ff_reserved.reset();
  blk->ff_failure = failure();
  std::unique_ptr<find_state, find_state_free> state = new_find_state(ctx);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    state->dir.assign(".");
  else
    state->dir.assign(path, 0, slash == 0 ? 1 : slash);
  state->pattern.assign(path, slash == std::string::npos ? 0 : slash + 1);
  state->attrib = attrib;
  state->required = required;
  state->wildcard = has_wildcard(state->pattern);
  find_state& s = *state;
  blk->ff_reserved = std::move(state);

  // Every line of a list looks in the directory the line before it did.
  if (const std::shared_ptr<const iso_dir>* dir = ctx.images().searched(s.dir))
    return search_image_dir(*dir, ctx.images().device(), blk);
  image_path where;
  if (ctx.images().in_open(path, &where)) return first_in_image(ctx, *where.image, where.inner, blk);
  int err = start_on_tree(s);
  if (err == 0) return next_on_tree(blk);
  if (err != ENOTDIR) return end_search(blk, failure::system("search", s.dir, err));
  failure why;
  if (!ctx.images().open(path, &where, &why)) return end_search(blk, std::move(why));
  return first_in_image(ctx, *where.image, where.inner, blk);
}

namespace {

// The image directory searched last when it is the one whose path, ending
// in "/", fills the first `dir_size` characters of `path`; null otherwise.
const std::shared_ptr<const iso_dir>* held_dir(search_context& ctx, std::string_view path,
                                               size_t dir_size) {
  return ctx.images().searched(path.substr(0, dir_size > 1 ? dir_size - 1 : dir_size));
}

}  // namespace

int find_file(search_context& ctx, std::string* path, size_t dir_size, std::string_view name,
              ffblk* blk) {
  std::string_view dir(path->data(), dir_size > 1 ? dir_size - 1 : dir_size);
  const std::shared_ptr<const iso_dir>* held = held_dir(ctx, *path, dir_size);
  if (!held) {
    path->resize(dir_size);
    path->append(name);
    return findfirst(ctx, *path, blk, 0);
  }
  blk->ff_reserved.reset();
  iso_file_facts f;
  if (!(*held)->find_file(name, &f)) {
    blk->ff_failure = failure::end_of_search(std::string(dir));
    return -1;
  }
  if (blk->ff_failure) blk->ff_failure = failure();
  blk->ff_attrib = f.attrib;
  blk->ff_link = false;
  blk->ff_fsize = f.size;
  blk->ff_name.assign(f.name);
  blk->ff_fdate = f.fdate;
  blk->ff_ftime = f.ftime;
  blk->ff_dev = ctx.images().device();
  blk->ff_ino = f.lsn;
  return 0;
}

dir_files::dir_files(search_context& ctx, const std::string& dir_path)
    : ctx_(ctx), dir_size_(dir_path.size()), path_(dir_path) {
  if (const std::shared_ptr<const iso_dir>* held = held_dir(ctx, dir_path, dir_size_))
    image_dir_ = *held;
}

bool dir_files::find(std::string_view name, found_file* found) {
  if (image_dir_) {
    iso_file_facts f;
    if (!image_dir_->find_file(name, &f)) return false;
    *found = {f.name, f.size, f.fdate};
    return true;
  }
  if (find_file(ctx_, &path_, dir_size_, name, &blk_) != 0) return false;
  *found = {blk_.ff_name, blk_.ff_fsize, blk_.ff_fdate};
  return true;
}

int findnext(ffblk* blk) {
  if (!blk->ff_reserved) return end_search(blk, failure::end_of_search(""));
  return blk->ff_reserved->image_dir ? next_in_image(blk) : next_on_tree(blk);
}
