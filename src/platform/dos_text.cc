// SPDX-License-Identifier: GPL-3.0-or-later
// DOS text streams: CR LF written for every line feed; on reading, CR
// dropped and a Ctrl-Z ending the text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos_text.h"
#include "platform/dos_find.h"
#include "platform/image_path.h"
#include "platform/iso_image.h"

namespace {

constexpr char ctrl_z = 0x1a;
constexpr size_t in_buf_size = 65536;
// No list of a disc comes near this; a larger one, or a sparse file that
// claims to be, would keep the run reading for as long as it claims.
constexpr uint64_t max_text_bytes = 64 * 1024 * 1024;

// A file descriptor as a byte source; it closes the descriptor.
class fd_source : public byte_source {
 public:
  fd_source(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~fd_source() override { close(fd_); }
  fd_source(const fd_source&) = delete;
  fd_source& operator=(const fd_source&) = delete;

  long read(char* buf, size_t size, failure* why) override {
    for (;;) {
      ssize_t n = ::read(fd_, buf, size);
      if (n > 0) at_ += n;
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) {
        *why = failure::system("read", path_, errno);
        return -1;
      }
    }
  }

  // A file read as a stream never goes past its end: a place beyond it
  // is refused, as an image file refuses one.  The size is taken once, and
  // the place is kept here, so that asking where the reading stands costs
  // no system call.
  int64_t seek(int64_t offset, int whence) override {
    if (size_ < 0) {
      struct stat st;
      if (fstat(fd_, &st) != 0) return -1;
      size_ = st.st_size;
    }
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_END ? size_ : at_;
    if (offset < -base || offset > size_ - base) return -1;
    if (base + offset != at_ && lseek(fd_, base + offset, SEEK_SET) < 0) return -1;
    at_ = base + offset;
    return at_;
  }

 private:
  int fd_;
  std::string path_;
  int64_t at_ = 0;     // the place the next read starts at
  int64_t size_ = -1;  // not taken yet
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

// Opens an ordinary file for reading, or returns -1 with the reason in
// `why`.  O_NONBLOCK keeps a FIFO without a writer from hanging the open;
// it is cleared again once the file is known to be ordinary (the open set
// no other status flag).  ENOTDIR (a component is no directory) is kind
// other here: the caller tries the path as one into an image first.  A
// symbolic link is followed only to a file inside its own directory, and
// nothing is read that lies off the disc `root`, whatever led there.
int open_regular(const disc_root& root, const std::string& path, failure* why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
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
  if (!root.holds_open(fd, path)) {
    *why = failure::image(failure::kind::other, "open", path, "it lies outside the disc");
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, 0);
  return fd;
}

// Opens `path` on the tree, or returns -1 with the reason in `why`.  The
// exact name is tried first; only when it does not exist is the directory
// searched for a name that differs in case, as a CD-ROM mounted on Linux
// reports files.bbs where DOS would have found FILES.BBS.
int open_on_tree(search_context& ctx, const std::string& path, failure* why) {
  int fd = open_regular(ctx.root(), path, why);
  if (fd >= 0 || why->sys_errno() != ENOENT) return fd;
  ffblk found;
  if (findfirst(ctx, path, &found, 0) != 0) return -1;  // absent, as the open said
  size_t slash = path.rfind('/');
  return open_regular(ctx.root(), path.substr(0, slash + 1) + found.ff_name, why);
}

}  // namespace

text_in::text_in(std::unique_ptr<byte_source> source, text_buffers* spare)
    : source_(std::move(source)), spare_(spare) {
  if (spare_) buf_ = std::move(spare_->in);
  if (!buf_) buf_ = std::make_unique<char[]>(in_buf_size);
}

text_in::~text_in() {
  if (spare_ && !spare_->in) spare_->in = std::move(buf_);
}

namespace {

// A list's lookups go to the directory it was read from: the directory
// of `path`, a file at `where` in `dir`, is held for them, so that the
// first of them needs no search of its own either.
void hold_dir_of(search_context& ctx, std::string_view path, const image_path& where,
                 std::shared_ptr<const iso_dir> dir) {
  size_t slash = where.inner.rfind('/');
  if (slash == std::string::npos) return;  // the image's root: its path has no "/" to cut at
  size_t path_slash = path.size() - (where.inner.size() - slash);
  ctx.images().remember_searched(path.substr(0, path_slash), std::move(dir));
}

}  // namespace

// A path into the image opened last goes straight there; one that runs
// through another regular file is tried as a path into that image once
// the tree has said a component of it is no directory.
std::unique_ptr<text_in> text_in::open(search_context& ctx, const std::string& path,
                                       failure* why, text_buffers* spare) {
  std::unique_ptr<byte_source> source = open_source(ctx, path, why);
  return source ? std::make_unique<text_in>(std::move(source), spare) : nullptr;
}

std::unique_ptr<byte_source> open_source(search_context& ctx, const std::string& path, failure* why) {
  *why = failure();
  image_path where;
  if (!ctx.images().in_open(path, &where)) {
    int fd = open_on_tree(ctx, path, why);
    if (fd >= 0) return std::make_unique<fd_source>(fd, path);
    if (why->sys_errno() != ENOTDIR) return nullptr;
    if (!ctx.images().open(path, &where, why)) return nullptr;
  }
  std::shared_ptr<const iso_dir> dir;
  std::unique_ptr<byte_source> file = where.image->open_file(where.inner, why, &dir);
  if (file) hold_dir_of(ctx, path, where, std::move(dir));
  return file;
}

// Refills the buffer; false at the end of the text or after a failed read,
// which ends the text for good.  A text that goes on past max_text_bytes
// fails there, as a read would.
bool text_in::fill() {
  if (at_end_ || left_ == 0) return false;
  size_t want = static_cast<size_t>(
      std::min<uint64_t>({in_buf_size, left_, max_text_bytes - taken_}));
  long n = source_->read(buf_.get(), want == 0 ? 1 : want, &error_);
  if (n > 0 && want == 0) {  // one byte past max_text_bytes
    error_ = failure::system(failure::kind::other, "read", "", EFBIG);
    n = -1;
  }
  if (n <= 0) {
    at_end_ = true;
    if (n < 0 && !error_) error_ = failure::system("read", "", EIO);
    return false;
  }
  taken_ += static_cast<uint64_t>(n);
  left_ -= static_cast<size_t>(n);
  pos_ = 0;
  end_ = static_cast<size_t>(n);
  // A Ctrl-Z ends the text where it stands: the buffer is cut there, and
  // nothing behind it is read.  One scan a buffer, not one a line.
  if (const void* z = memchr(buf_.get(), ctrl_z, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(z) - buf_.get());
    at_end_ = true;
  }
  return true;
}

namespace {

// Appends [p, stop) to `line` without its CR bytes, up to `max`
// characters in all; true when any byte but CR was there.
bool append_without_cr(std::string* line, const char* p, const char* stop, size_t max) {
  bool any = false;
  while (p < stop) {
    const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(stop - p)));
    const char* run_end = cr ? cr : stop;
    size_t run = static_cast<size_t>(run_end - p);
    if (run > 0) {
      any = true;
      if (line->size() < max) line->append(p, std::min(run, max - line->size()));
    }
    p = cr ? cr + 1 : stop;
  }
  return any;
}

}  // namespace

// Reads one line.  A Ctrl-Z ends the text where it stands (fill() cuts the
// buffer there): the characters before it still make a line.  The
// part of a line beyond `max` is read and thrown away so that the next
// call starts at the next line.
bool text_in::read_line(std::string* line, size_t max) {
  line->clear();
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) return any;
    const char* p = buf_.get() + pos_;
    const char* stop = buf_.get() + end_;
    const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(stop - p)));
    if (append_without_cr(line, p, lf ? lf : stop, max)) any = true;
    if (lf) {
      pos_ = static_cast<size_t>(lf + 1 - buf_.get());
      return true;
    }
    pos_ = end_;
  }
}

// Most lines of a list lie whole in the buffer, each ending in CR LF or
// LF alone: those are viewed where they stand.
bool text_in::read_line(std::string_view* line, size_t max) {
  if (pos_ == end_ && !fill()) {
    *line = std::string_view();
    return false;
  }
  const char* p = buf_.get() + pos_;
  if (const void* found = memchr(p, '\n', end_ - pos_)) {
    size_t n = static_cast<size_t>(static_cast<const char*>(found) - p);
    size_t text = n > 0 && p[n - 1] == '\r' ? n - 1 : n;
    if (!memchr(p, '\r', text)) {
      pos_ += n + 1;
      *line = std::string_view(p, std::min(text, max));
      return true;
    }
  }
  bool any = read_line(&line_, max);
  *line = line_;
  return any;
}

text_out::text_out(int fd, bool write_through, text_buffers* spare)
    : fd_(fd), write_through_(write_through), spare_(spare) {
  if (spare_) buf_.swap(spare_->out);
  if (buf_.size() < out_buf_size) buf_.resize(out_buf_size);
}

text_out::~text_out() {
  flush();
  if (spare_ && buf_.size() > spare_->out.size()) buf_.swap(spare_->out);
}

// Buffers `text` with every line feed turned into CR LF.  A screen gets it
// at once; a file when the buffer is full or at flush().
void text_out::write(std::string_view text) {
  if (failed()) return;
  for (;;) {
    size_t lf = text.find('\n');
    std::string_view run = text.substr(0, lf);
    append(run.data(), run.size());
    if (lf == std::string_view::npos) break;
    append("\r\n", 2);
    text.remove_prefix(lf + 1);
  }
  if (used_ >= out_buf_size || write_through_) send_buffer();
}

// Most texts fit behind what is buffered, and go there without a call.
void text_out::write_dos(std::string_view dos_text) {
  if (failed()) return;
  if (dos_text.size() <= buf_.size() - used_) {
    memcpy(buf_.data() + used_, dos_text.data(), dos_text.size());
    used_ += dos_text.size();
  } else {
    append(dos_text.data(), dos_text.size());
  }
  if (used_ >= out_buf_size || write_through_) send_buffer();
}

// What does not fit in the buffer's room sends the buffer first, so that
// the buffer never has to move; a text larger than the buffer goes out on
// its own.
void text_out::append(const char* data, size_t size) {
  if (size > buf_.size() - used_) {
    send_buffer();
    if (size > buf_.size()) return send(data, size);
  }
  memcpy(buf_.data() + used_, data, size);
  used_ += size;
}

// A text formed in place larger than the buffer grows it; the stream keeps
// the larger buffer, as it keeps the one it was given.
void text_out::make_room(size_t n) {
  send_buffer();
  if (n > buf_.size()) buf_.resize(n);
}

void text_out::send_buffer() {
  if (used_ > 0) send(buf_.data(), used_);
  used_ = 0;
}

bool text_out::flush() {
  send_buffer();
  return !failed();
}

bool text_out::finish() {
  bool ok = flush();
  fd_ = -1;
  if (!error_) error_ = EBADF;
  return ok;
}

// Writes all of `data`, going on after partial writes and interruptions.
// The first failure is kept; nothing is sent after it.
void text_out::send(const char* data, size_t size) {
  while (size > 0 && !failed()) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    if (n == 0) {
      error_ = EIO;
      continue;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}
