// SPDX-License-Identifier: GPL-3.0-or-later
// A listing file written beside its old version and renamed over it.
#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string_view>

#include "platform/dos_rules.h"

namespace {

// A name's hash for the table of the listing directory's names; 0 marks a
// free slot there.
size_t name_hash(std::string_view name) {
  size_t hash = std::hash<std::string_view>{}(name);
  return hash == 0 ? 1 : hash;
}

// The temporary files in progress, for the signal handler, which may use
// neither the heap nor a lock.  Each replace_file alive owns one slot, so
// that one closed never takes back another's note: a run keeps its
// listing, its master list and its record open side by side.
constexpr int max_pending = 8;
struct pending_slot {
  char path[PATH_MAX];
  volatile sig_atomic_t set;
  bool taken;  // by a replace_file; read only outside the handler
};
pending_slot pending[max_pending];

// A free slot for a file about to be created, or -1 when every one is
// taken.
int take_slot() {
  for (int i = 0; i < max_pending; ++i) {
    if (pending[i].taken) continue;
    pending[i].taken = true;
    pending[i].set = 0;
    return i;
  }
  return -1;
}

// The path is whole before the handler may look at it.
void set_pending(int slot, const std::string& temp) {
  pending[slot].set = 0;
  if (temp.size() >= sizeof pending[slot].path) return;
  memcpy(pending[slot].path, temp.c_str(), temp.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pending[slot].set = 1;
}

void clear_pending(int slot) {
  if (slot >= 0) pending[slot].set = 0;
}

void release_slot(int slot) {
  if (slot < 0) return;
  pending[slot].set = 0;
  pending[slot].taken = false;
}

// The signals that end the run, each handled by on_fatal_signal.
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary file, then dies of the signal as if it had not
// been caught.  While it runs every fatal signal is blocked, so a second
// one (timeout(1) sends SIGTERM to the program and then to its group)
// waits instead of killing the process before the unlink.  The default
// action is put back only after the unlink; the signal raised here stays
// blocked until the handler returns, and then ends the process.
void on_fatal_signal(int sig) {
  remove_pending_file();
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

// The kernel's own bound on the links one path may pass through.
constexpr int max_link_hops = 40;

mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Whether the link `link` (lstat'ed as `st`) may be followed.  Links are
// followed here by hand, so the kernel's rule for open (fs.protected_symlinks)
// is applied here: in a sticky directory that anyone may write, only a
// link of this process's user or of the directory's owner is followed.
// Otherwise another user could point root's listing at any file.
bool may_follow(const std::string& link, const struct stat& st) {
  if (st.st_uid == geteuid()) return true;
  std::string dir = dir_of(link);
  struct stat dir_st;
  if (stat(dir.empty() ? "." : dir.c_str(), &dir_st) != 0) return false;
  bool shared = (dir_st.st_mode & S_ISVTX) && (dir_st.st_mode & S_IWOTH);
  return !shared || dir_st.st_uid == st.st_uid;
}

// Sets `target` to the file that writing to `path` reaches: `path` itself,
// or the end of its chain of symbolic links, which for a dangling link is
// the missing name it points to (as an open would create it), and `st` to
// that file's status, or `*exists` to false when it is missing.  A
// relative link counts from the directory that holds it.  `dir`, when
// given, is the open directory `path` lies in.  False, errno set, for a
// loop, a link too long, or one that must not be followed.
bool follow_links(std::string path, const listing_dir* dir, std::string* target,
                  struct stat* st, bool* exists) {
  for (int hops = 0; hops <= max_link_hops; ++hops) {
    at_path a = at(hops == 0 ? dir : nullptr, path);  // a link may lead anywhere
    if (fstatat(a.fd, a.name, st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return false;
      *target = std::move(path);
      *exists = false;
      return true;
    }
    if (!S_ISLNK(st->st_mode)) {
      *target = std::move(path);
      *exists = true;
      return true;
    }
    if (!may_follow(path, *st)) {
      errno = EACCES;
      return false;
    }
    char link[PATH_MAX];
    ssize_t n = readlinkat(a.fd, a.name, link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) == sizeof link) {
      if (n >= 0) errno = ENAMETOOLONG;
      return false;
    }
    std::string to(link, static_cast<size_t>(n));
    path = to[0] == '/' ? to : dir_of(path) + to;
  }
  errno = ELOOP;
  return false;
}

// Hands the new file to the old one's owner and group.  Root may set both;
// another user only a group of its own, on its own file.  What cannot be
// set stays as a new file of this process would have it, which is no error.
void take_owner(int fd, uid_t uid, gid_t gid) {
  if (fchown(fd, uid, gid) != 0 && fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
    // Neither: the listing stays this process's.
  }
}

// Tries to create the temporary file `temp`, noted for the signal handler
// before it exists: a signal at any moment then finds the name, and
// removes the file if it was made.  A name already taken gives EEXIST, and
// the note is taken back.  So no signal has to be blocked.
// It is opened for reading too, so that commit() can compare it with the
// old file.
int create_noted(int slot, const std::string& temp, const listing_dir* dir, mode_t mode) {
  set_pending(slot, temp);
  at_path a = at(dir, temp);
  int fd = openat(a.fd, a.name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) clear_pending(slot);
  return fd;
}

constexpr int max_name_tries = 100;

// The largest old file a new one is held in memory against.
constexpr int64_t max_held = int64_t{1} << 20;

// Whether the files open as `a` and `b` both begin with the same `size`
// bytes.  Read a piece at a time: a listing is mostly a few pages, which
// two reads bring cheaper than mapping both files.
bool same_bytes(int a, int b, size_t size) {
  constexpr size_t piece = 16384;
  char pa[piece], pb[piece];
  for (size_t at = 0; at < size;) {
    size_t want = std::min(piece, size - at);
    ssize_t na = pread(a, pa, want, static_cast<off_t>(at));
    ssize_t nb = pread(b, pb, want, static_cast<off_t>(at));
    if (na <= 0 || na != nb || memcmp(pa, pb, static_cast<size_t>(na)) != 0) return false;
    at += static_cast<size_t>(na);
  }
  return true;
}


// Why `path` could not be created.  A name too long, or one a directory
// has, is the name's own fault only when its directory can be written: a
// listing prefix too long for any path spoils every listing alike.
failure create_failure(const std::string& path, int err) {
  failure why = failure::system("create", path, err);
  if (why.what() != failure::kind::bad_name) return why;
  std::string dir = dir_of(path);
  if (access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0) return why;
  return failure::system(failure::kind::other, "create", path, err);
}

}  // namespace

replace_context::replace_context()
    : umask_(current_umask()), euid_(geteuid()), egid_(getegid()), seed_(std::random_device{}()) {
  seed_ = (seed_ << 32) ^ std::random_device{}();
}

// A directory with the set-group-ID bit gives a new file its own group;
// one with a default ACL decides a new file's mode by it, not by the umask.
// When the directory cannot be looked at, nothing is assumed.
const replace_context::dir_facts& replace_context::facts_of(const std::string& dir) {
  if (facts_.known && facts_.dir == dir) return facts_;
  facts_.dir = dir;
  struct stat st;
  facts_.known = stat(dir.empty() ? "." : dir.c_str(), &st) == 0;
  if (!facts_.known) return facts_;
  facts_.gid = (st.st_mode & S_ISGID) ? st.st_gid : egid_;
  ssize_t acl = getxattr(dir.empty() ? "." : dir.c_str(), "system.posix_acl_default", nullptr, 0);
  facts_.plain_mode = acl < 0 && (errno == ENODATA || errno == ENOTSUP);
  return facts_;
}

std::shared_ptr<const listing_dir> replace_context::handle_of(const std::string& dir) {
  if (dir.empty()) return nullptr;
  if (handle_ && handle_->dir == dir) return handle_;
  int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto handle = std::make_shared<listing_dir>();
  handle->dir = dir;
  handle->fd = fd;
  handle_ = handle;
  return handle;
}

// Six letters or digits after the file's own name, as mkstemp makes them,
// drawn from a generator seeded once a run (splitmix64).
std::string replace_context::temp_name(const std::string& dir, const std::string& target) {
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t z = (seed_ += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  std::string temp;
  temp.reserve(target.size() + 8);
  temp.append(dir).append(".").append(target, dir.size()).append(".");
  for (int i = 0; i < 6; ++i, z /= 62) temp += letters[z % 62];
  return temp;
}

// The names of the listing directory, read the first time a listing goes
// there: a name it did not hold then needs no status to tell that no old
// listing is in the way.  That word is checked when the new listing takes
// its name (see commit).  A directory that cannot be read tells nothing.
//
// A probe of a large table costs a miss of memory, which pays only for a
// name that is absent.  So once `present_run_` listings in a row were
// there (a run replacing the listings of an earlier one), the rest take
// the status they need anyway, until one of them turns out to be new.
bool replace_context::surely_absent(const std::string& dir, std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;  // the directory itself
  if (!names_read_ || names_dir_ != dir) read_names(dir);
  if (!names_known_ || present_run_ >= present_run_trusted) return false;
  size_t mask = names_.size() - 1;
  size_t hash = name_hash(name);
  for (size_t at = hash & mask; names_[at] != 0; at = (at + 1) & mask) {
    if (names_[at] == hash) {
      ++present_run_;
      return false;
    }
  }
  present_run_ = 0;
  return true;
}

// The hashes go in a table at most half full, so that a listing costs one
// probe of it however many names the directory holds.
void replace_context::read_names(const std::string& dir) {
  names_read_ = true;
  names_dir_ = dir;
  present_run_ = 0;
  names_.clear();
  names_known_ = false;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<size_t> read;
  while (struct dirent* ent = readdir(d)) read.push_back(name_hash(ent->d_name));
  names_known_ = closedir(d) == 0;
  size_t room = 16;
  while (room < 2 * read.size()) room *= 2;
  names_.assign(room, 0);
  for (size_t hash : read) {
    size_t at = hash & (room - 1);
    while (names_[at] != 0 && names_[at] != hash) at = (at + 1) & (room - 1);
    names_[at] = hash;
  }
}

// What the new file takes over from `st`, the old file (null for none), and
// which of it the creation does not give a file made in `facts`'s
// directory with `*create_mode`.
replace_file::kept_attributes replace_file::kept_from(const struct stat* st,
                                                      const replace_context& context,
                                                      const replace_context::dir_facts& facts,
                                                      mode_t* create_mode) {
  if (!st) {
    *create_mode = 0666;
    return {static_cast<int>(0666 & ~context.umask_), 0, 0, false,
            !facts.known || !facts.plain_mode, false};
  }
  *create_mode = st->st_mode & 0777;
  kept_attributes kept = {static_cast<int>(st->st_mode & 07777), st->st_uid, st->st_gid, true, true, false};
  if (facts.known) {
    kept.set_owner = st->st_uid != context.euid_ || st->st_gid != facts.gid;
    kept.set_mode = !facts.plain_mode || kept.mode != static_cast<int>(*create_mode & ~context.umask_);
  }
  return kept;
}

replace_file::replace_file(std::string path, std::string temp, int fd, int slot,
                           kept_attributes kept, int64_t old_size,
                           std::shared_ptr<const listing_dir> dir, text_buffers* spare)
    : path_(std::move(path)),
      temp_(std::move(temp)),
      dir_(std::move(dir)),
      fd_(fd),
      slot_(slot),
      kept_(kept),
      old_size_(old_size),
      out_(std::make_unique<text_out>(fd, false, spare)) {
  // A new file as long as the old one stays whole in its buffer, so that
  // commit() can find it the same without writing it; a new file that
  // outgrows the old one differs from it and goes out.  Up to a bound, so
  // that a listing of a directory of thousands of files is not held.
  if (old_size_ > 0 && old_size_ < max_held) out_->hold_up_to(static_cast<size_t>(old_size_) + 1);
}

// Refuses what a DOS open for writing refuses: a directory of that name and
// a read-only file, whose lack of write bits stops root too, since rename
// would not.  A link is followed first, so that the rename replaces the
// file it points to and the link stays.  The temporary file is hidden and
// beside the file replaced, so the rename never crosses file systems.
//
// The file is created with the mode it is to have, so that the kernel sets
// it: fchown and fchmod at the commit are left for what the creation
// could not give, as the context tells (another owner or group, set-ID
// bits, bits the umask takes away, a default ACL).  A name the listing
// directory did not hold when the context read it is taken for new
// without a status of its own.
std::unique_ptr<replace_file> replace_file::create(const std::string& path,
                                                   replace_context& context, failure* why,
                                                   text_buffers* spare) {
  std::string target;
  struct stat st;
  bool exists = false;
  std::string path_dir = dir_of(path);
  bool unseen = context.surely_absent(path_dir, std::string_view(path).substr(path_dir.size()));
  std::shared_ptr<const listing_dir> handle = context.handle_of(path_dir);
  if (unseen) {
    target = path;
  } else if (!follow_links(path, handle.get(), &target, &st, &exists)) {
    *why = create_failure(path, errno);
    return nullptr;
  }
  if (!unseen && !exists) context.saw_new_name();
  if (exists && S_ISDIR(st.st_mode)) {
    *why = create_failure(target, EISDIR);
    return nullptr;
  }
  if (exists && (st.st_mode & 0222) == 0) {
    *why = failure::system("create", target, EACCES);
    return nullptr;
  }
  bool beside = target == path;  // no link followed
  std::string dir = beside ? std::move(path_dir) : dir_of(target);
  if (!beside) handle = context.handle_of(dir);
  mode_t create_mode;
  kept_attributes kept = kept_from(exists ? &st : nullptr, context, context.facts_of(dir), &create_mode);
  kept.unseen = unseen;
  int64_t old_size = exists && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  int slot = take_slot();
  if (slot < 0) {
    *why = failure::system("create", target, EMFILE);
    return nullptr;
  }
  for (int tries = 0; tries < max_name_tries; ++tries) {
    std::string temp = context.temp_name(dir, target);
    int fd = create_noted(slot, temp, handle.get(), create_mode);
    if (fd >= 0)
      return std::unique_ptr<replace_file>(new replace_file(
          std::move(target), std::move(temp), fd, slot, kept, old_size, std::move(handle), spare));
    if (errno != EEXIST || tries + 1 == max_name_tries) {
      *why = create_failure(temp, errno);
      release_slot(slot);
      return nullptr;
    }
  }
  release_slot(slot);
  return nullptr;
}

std::unique_ptr<replace_file> replace_file::create(const std::string& path, failure* why,
                                                   text_buffers* spare) {
  replace_context context;
  return create(path, context, why, spare);
}

replace_file::~replace_file() {
  if (!committed_) {
    out_.reset();
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) {
      at_path temp = at(dir_.get(), temp_);
      unlinkat(temp.fd, temp.name, 0);
    }
  }
  release_slot(slot_);
}

// The old file is replaced only by a complete new one: every failure on the
// way leaves it untouched and removes the temporary.  The owner goes first:
// a change of owner clears the set-user and set-group bits that the mode
// then sets again.
bool replace_file::commit(failure* why) {
  if (committed_) return true;
  if (temp_.empty()) {
    *why = failure::system("write", path_, EBADF);
    return false;
  }
  // The stream stays, detached, so that a writer still holding it fails
  // instead of writing to a descriptor number reused.  A listing still
  // whole in its buffer is compared with the old one before it is
  // written: when they are the same, it never is.
  bool kept_whole = !out_->failed() && out_->sent() == 0 && old_holds(out_->buffered());
  bool ok = true;
  if (kept_whole) {
    out_->discard();
  } else {
    ok = out_->finish();
    if (!ok) *why = failure::system("write", temp_, out_->error());
  }
  if (kept_whole || (ok && same_as_old())) {
    close(fd_);
    fd_ = -1;
    at_path temp = at(dir_.get(), temp_);
    unlinkat(temp.fd, temp.name, 0);
    clear_pending(slot_);
    temp_.clear();
    unchanged_ = true;
    committed_ = true;
    return true;
  }
  if (ok && kept_.set_owner) take_owner(fd_, kept_.uid, kept_.gid);
  if (ok && kept_.set_mode && fchmod(fd_, static_cast<mode_t>(kept_.mode)) != 0) {
    ok = false;
    *why = failure::system("chmod", temp_, errno);
  }
  if (close(fd_) != 0 && ok) {
    ok = false;
    *why = failure::system("close", temp_, errno);
  }
  fd_ = -1;
  if (ok && kept_.unseen) {
    ok = take_new_name(why);
  } else if (ok) {
    at_path from = at(dir_.get(), temp_), to = at(dir_.get(), path_);
    if (renameat(from.fd, from.name, to.fd, to.name) != 0) {
      ok = false;
      *why = failure::system("rename", path_, errno);
    }
  }
  if (!ok) {
    at_path temp = at(dir_.get(), temp_);
    unlinkat(temp.fd, temp.name, 0);
  }
  clear_pending(slot_);
  temp_.clear();
  committed_ = ok;
  return ok;
}

// Whether the new file holds just the bytes of the old one, which then
// stays as it is.  The sizes are compared first, the old one's from the
// status create() took, so that a listing that grew or shrank costs one
// status more; only files of one size are read.  Anything
// that cannot be compared counts as a change.
bool replace_file::same_as_old() const {
  if (old_size_ < 0 || out_->sent() != static_cast<uint64_t>(old_size_)) return false;
  at_path a = at(dir_.get(), path_);
  int old_fd = openat(a.fd, a.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old_fd < 0) return false;
  struct stat old;
  bool same = fstat(old_fd, &old) == 0 && S_ISREG(old.st_mode) && old.st_size == old_size_;
  if (same && old_size_ > 0) same = same_bytes(fd_, old_fd, static_cast<size_t>(old_size_));
  close(old_fd);
  return same;
}

// Whether the old file holds just `text`, read in one piece with a byte
// more than `text` has, so that a file grown since create() looked, or one
// that is no regular file any more, counts as a change without a status.
bool replace_file::old_holds(std::string_view text) const {
  if (old_size_ < 0 || text.size() != static_cast<uint64_t>(old_size_)) return false;
  at_path a = at(dir_.get(), path_);
  int old_fd = openat(a.fd, a.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old_fd < 0) return false;
  std::unique_ptr<char[]> old(new char[text.size() + 1]);
  ssize_t n = pread(old_fd, old.get(), text.size() + 1, 0);
  close(old_fd);
  return n == static_cast<ssize_t>(text.size()) && memcmp(old.get(), text.data(), text.size()) == 0;
}

// Renames the file of a name taken for new, only if that name is still
// free.  Something that came there since the listing directory was read
// is dealt with as create() would have dealt with it: a file that may be
// replaced gives its owner, group and mode and is replaced; a directory, a
// read-only file or a link (whose target the temporary is not beside) is
// left alone, and the commit fails.  A file system that cannot rename
// without replacing is asked the same way first.
bool replace_file::take_new_name(failure* why) {
  at_path from = at(dir_.get(), temp_), to = at(dir_.get(), path_);
  if (renameat2(from.fd, from.name, to.fd, to.name, RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  std::string target;
  struct stat st;
  bool exists = false;
  if (err == EEXIST || err == EINVAL || err == ENOSYS) {
    if (!follow_links(path_, dir_.get(), &target, &st, &exists))
      err = errno;
    else if (exists && target != path_)
      err = EEXIST;  // a link came: its target's directory has no temporary
    else if (exists && S_ISDIR(st.st_mode))
      err = EISDIR;
    else if (exists && (st.st_mode & 0222) == 0)
      err = EACCES;
    else
      err = 0;
  }
  if (err) {
    *why = failure::system("rename", path_, err);
    return false;
  }
  if (exists) {
    if (chown(temp_.c_str(), st.st_uid, st.st_gid) != 0 &&
        chown(temp_.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
      // As take_owner: what this process may not set stays its own.
    }
    if (chmod(temp_.c_str(), st.st_mode & 07777) != 0) {
      *why = failure::system("chmod", temp_, errno);
      return false;
    }
  }
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    *why = failure::system("rename", path_, errno);
    return false;
  }
  return true;
}

void remove_pending_file() {
  for (pending_slot& p : pending)
    if (p.set) unlink(p.path);
}

// A signal that was ignored when the program started (nohup) stays ignored.
void install_cleanup_handlers() {
  for (int sig : fatal_signals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act = {};
    act.sa_handler = on_fatal_signal;
    sigemptyset(&act.sa_mask);
    for (int other : fatal_signals) sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
}
