// The DOS directory search over opendir/readdir and stat; a path into an
// image file searches the image's directories instead.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/image_path.h"
#include "platform/iso_image.h"

namespace {

bool has_wildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// What the search of one directory needs to report an entry.
struct entry_info {
  uint8_t attrib;
  struct stat st;
};

// Gives the DOS attributes of `name` in the directory open as `dirfd`
// (AT_FDCWD with a full path).  A symbolic link counts as what it points
// to; a broken one, like a device, pipe or socket, is a system entry that
// the conversion never asks for.  False when the entry is gone.
bool stat_entry(int dirfd, const char* path, std::string_view name, entry_info* e) {
  if (fstatat(dirfd, path, &e->st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(e->st.st_mode)) {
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
struct dir_index {
  std::string dir;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec ctime = {};
  std::vector<std::pair<std::string, std::string>> names;  // (folded, name)
  DIR* stream = nullptr;  // kept open: names are looked up relative to it

  ~dir_index() { close(); }
  void close() {
    if (stream) closedir(stream);
    stream = nullptr;
  }
  int fd() const { return dirfd(stream); }

  bool fresh(const std::string& path, const struct stat& st) const {
    return !dir.empty() && dir == path && dev == st.st_dev && ino == st.st_ino &&
           ctime.tv_sec == st.st_ctim.tv_sec && ctime.tv_nsec == st.st_ctim.tv_nsec;
  }

  // Reads `path` afresh; the sort is stable, so names that fold alike keep
  // their readdir order.  Returns 0 or the errno of opendir.
  int build(const std::string& path, const struct stat& st) {
    dir.clear();
    names.clear();
    close();
    stream = opendir(path.c_str());
    if (!stream) return errno;
    while (struct dirent* ent = readdir(stream)) names.emplace_back(folded(ent->d_name), ent->d_name);
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    dir = path;
    dev = st.st_dev;
    ino = st.st_ino;
    ctime = st.st_ctim;
    return 0;
  }

  std::vector<std::string> lookup(const std::string& key) const {
    std::vector<std::string> out;
    auto it = std::lower_bound(names.begin(), names.end(), key,
                               [](const auto& a, const std::string& k) { return a.first < k; });
    for (; it != names.end() && it->first == key; ++it) out.push_back(it->second);
    return out;
  }
};

dir_index& cached_index() {
  static dir_index index;
  return index;
}

// The names spelt like `key` in directory `dir`, from the index.  A hit
// costs no system call; a miss, another directory or `rebuild` checks the
// directory and reads it again if it changed.  Returns 0 or the errno
// telling why the directory cannot be searched.
int index_lookup(const std::string& dir, const std::string& key, bool rebuild,
                 std::vector<std::string>* out) {
  dir_index& index = cached_index();
  if (!rebuild && index.dir == dir) {
    *out = index.lookup(key);
    if (!out->empty()) return 0;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (rebuild || !index.fresh(dir, st)) {
    if (int err = index.build(dir, st)) return err;
  }
  *out = index.lookup(key);
  return 0;
}

// The names to try for a literal pattern: its own spelling first, then
// the others that fold alike, in readdir order.
int literal_names(const std::string& dir, const std::string& pattern, bool rebuild,
                  std::vector<std::string>* out) {
  if (int err = index_lookup(dir, folded(pattern), rebuild, out)) return err;
  std::stable_partition(out->begin(), out->end(),
                        [&](const std::string& n) { return n == pattern; });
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

  DIR* stream = nullptr;  // wildcard search

  // Literal search: the names still to try.
  std::vector<std::string> names;
  size_t next = 0;
  bool rebuilt = false;

  // Search inside an image: its directory, held for the entries matched.
  std::shared_ptr<const iso_dir> image_dir;
  std::vector<const iso_entry*> image_hits;

  ~find_state() {
    if (stream) closedir(stream);
  }
};

void find_state_free::operator()(find_state* state) const { delete state; }

namespace {

int end_search(ffblk* blk, int err) {
  blk->ff_reserved.reset();
  errno = err;
  return -1;
}

std::string path_in(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// True when the directory itself says that `ent` is neither a directory
// nor a link that might lead to one.  A file system that does not say
// (DT_UNKNOWN) proves nothing.
bool surely_no_directory(const struct dirent& ent) {
  return ent.d_type != DT_DIR && ent.d_type != DT_LNK && ent.d_type != DT_UNKNOWN;
}

// Reports the next entry of a wildcard search.  What cannot be reported is
// passed over before its stat where the name or the directory tells.
int next_wildcard(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  while (struct dirent* ent = readdir(s.stream)) {
    std::string_view name = ent->d_name;
    if (!dos_match(s.pattern, name)) continue;
    if (name[0] == '.' && !(s.attrib & FA_HIDDEN)) continue;
    if ((s.required & FA_DIREC) && surely_no_directory(*ent)) continue;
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
    const dir_index& index = cached_index();
    bool held = index.dir == s.dir;  // spares the kernel the walk down the path
    if (!stat_entry(held ? index.fd() : AT_FDCWD,
                    held ? name.c_str() : path_in(s.dir, name).c_str(), name, &e)) {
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
    const iso_entry& e = *s.image_hits[s.next++];
    if (!reportable(e.attrib, s.attrib)) continue;
    blk->ff_attrib = e.attrib;
    blk->ff_fsize = e.size;
    blk->ff_name = e.name;
    blk->ff_fdate = e.fdate;
    blk->ff_ftime = e.ftime;
    blk->ff_dev = 0;
    blk->ff_ino = e.lsn;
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
  s.image_hits = s.image_dir->find(slash == std::string::npos ? inner : inner.substr(slash + 1));
  return next_in_image(blk);
}

// Starts the search of `s` on the tree: a stream over readdir for a
// wildcard pattern, the names to try for a literal one.  Returns 0 or the
// errno telling why the directory cannot be searched.
int start_on_tree(find_state& s) {
  if (has_wildcard(s.pattern)) {
    s.stream = opendir(s.dir.c_str());
    return s.stream ? 0 : errno;
  }
  return literal_names(s.dir, s.pattern, false, &s.names);
}

int next_entry(ffblk* blk) {
  find_state* s = blk->ff_reserved.get();
  if (!s) return end_search(blk, ENMFILE);
  if (s->image_dir) return next_in_image(blk);
  return s->stream ? next_wildcard(blk) : next_literal(blk);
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
  auto state = std::unique_ptr<find_state, find_state_free>(new find_state);
  size_t slash = path.rfind('/');
  state->dir = slash == std::string::npos ? std::string(".")
               : slash == 0               ? std::string("/")
                                          : path.substr(0, slash);
  state->pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  state->attrib = attrib;
  state->required = required;
  find_state& s = *state;
  blk->ff_reserved = std::move(state);

  image_path where;
  if (int err = resolve_path(path, [&] { return start_on_tree(s); }, &where))
    return end_search(blk, err);
  if (where.image) return keep_required(blk, first_in_image(*where.image, where.inner, blk));
  return keep_required(blk, s.stream ? next_wildcard(blk) : next_literal(blk));
}

int findnext(ffblk* blk) { return keep_required(blk, next_entry(blk)); }
