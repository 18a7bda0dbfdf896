// SPDX-License-Identifier: GPL-3.0-or-later
// DOS text streams: CR LF written for every line feed; on reading, CR
// dropped and a Ctrl-Z ending the text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/image_path.h"
#include "platform/iso_image.h"

namespace {

constexpr char ctrl_z = 0x1a;
constexpr size_t in_buf_size = 65536;
constexpr size_t out_buf_size = 65536;

// The buffers of the last streams closed, kept for the next ones: a run
// opens a list and a listing per directory, and 64 KiB handed back at the
// top of the heap would go back to the system each time, to be asked for
// again.
std::unique_ptr<char[]>& spare_in_buffer() {
  static std::unique_ptr<char[]> spare;
  return spare;
}

std::string& spare_out_buffer() {
  static std::string spare;
  return spare;
}

// A file descriptor as a byte source; it closes the descriptor.
class fd_source : public byte_source {
 public:
  explicit fd_source(int fd) : fd_(fd) {}
  ~fd_source() override { close(fd_); }
  fd_source(const fd_source&) = delete;
  fd_source& operator=(const fd_source&) = delete;

  long read(char* buf, size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, buf, size);
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  }

 private:
  int fd_;
};

// Opens an ordinary file for reading, or returns -1.  O_NONBLOCK keeps a
// FIFO without a writer from hanging the open; it is cleared again once
// the file is known to be ordinary (the open set no other status flag).
int open_regular(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (err) {
    close(fd);
    errno = err;
    return -1;
  }
  fcntl(fd, F_SETFL, 0);
  return fd;
}

// Opens `path` on the tree, or returns -1 with errno set.  The exact name
// is tried first; only when it does not exist is the directory searched
// for a name that differs in case, as a CD-ROM mounted on Linux reports
// files.bbs where DOS would have found FILES.BBS.
int open_on_tree(const std::string& path) {
  int fd = open_regular(path);
  if (fd >= 0 || errno != ENOENT) return fd;
  // The search's index of the directory serves the lookups that follow.
  ffblk found;
  size_t slash = path.rfind('/');
  if (findfirst(path, &found, 0) != 0) {
    errno = ENOENT;
    return -1;
  }
  return open_regular(path.substr(0, slash + 1) + found.ff_name);
}

}  // namespace

text_in::text_in(std::unique_ptr<byte_source> source)
    : source_(std::move(source)), buf_(std::move(spare_in_buffer())) {
  if (!buf_) buf_ = std::make_unique<char[]>(in_buf_size);
}

text_in::~text_in() {
  if (!spare_in_buffer()) spare_in_buffer() = std::move(buf_);
}

// A path that runs through a regular file leads into an image.
std::unique_ptr<text_in> text_in::open(const std::string& path) {
  int fd = -1;
  image_path where;
  int err = resolve_path(path, [&] {
    fd = open_on_tree(path);
    return fd < 0 ? errno : 0;
  }, &where);
  if (err) {
    errno = err;
    return nullptr;
  }
  std::unique_ptr<byte_source> source;
  if (where.image)
    source = where.image->open_file(where.inner);
  else
    source = std::make_unique<fd_source>(fd);
  return source ? std::make_unique<text_in>(std::move(source)) : nullptr;
}

// Refills the buffer; false at the end of the text or after a failed read,
// which ends the text for good.
bool text_in::fill() {
  if (at_end_ || left_ == 0) return false;
  long n = source_->read(buf_.get(), std::min(in_buf_size, left_));
  if (n <= 0) {
    at_end_ = true;
    if (n < 0) failed_ = true;
    return false;
  }
  left_ -= static_cast<size_t>(n);
  pos_ = 0;
  end_ = static_cast<size_t>(n);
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

// Reads one line.  A Ctrl-Z ends the text where it stands: the characters
// before it still make a line, and nothing behind it is ever read.  The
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
    const char* run_end = lf ? lf : stop;
    const char* z = static_cast<const char*>(memchr(p, ctrl_z, static_cast<size_t>(run_end - p)));
    if (append_without_cr(line, p, z ? z : run_end, max)) any = true;
    if (z) {
      at_end_ = true;
      pos_ = end_ = 0;
      return any;
    }
    if (lf) {
      pos_ = static_cast<size_t>(lf + 1 - buf_.get());
      return true;
    }
    pos_ = end_;
  }
}

text_out::text_out(int fd, bool write_through) : fd_(fd), write_through_(write_through) {
  buf_.swap(spare_out_buffer());
  buf_.reserve(out_buf_size + 1);
}

text_out::~text_out() {
  flush();
  if (buf_.capacity() > spare_out_buffer().capacity()) buf_.swap(spare_out_buffer());
}

// Buffers `text` with every line feed turned into CR LF.  A screen gets it
// at once; a file when the buffer is full or at flush().
void text_out::write(std::string_view text) {
  if (failed()) return;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view run = text.substr(0, lf);
    buf_.append(run);
    if (lf != std::string_view::npos) {
      buf_.append("\r\n");
      text.remove_prefix(lf + 1);
    } else {
      text = {};
    }
    if (buf_.size() >= out_buf_size) {
      send(buf_.data(), buf_.size());
      buf_.clear();
      if (failed()) return;
    }
  }
  if (write_through_ && !buf_.empty()) {
    send(buf_.data(), buf_.size());
    buf_.clear();
  }
}

// What does not fit in the buffer's room sends the buffer first, so that
// the buffer never has to move; a text larger than the room goes out on
// its own.
void text_out::write_dos(std::string_view dos_text) {
  if (failed()) return;
  if (buf_.size() + dos_text.size() > out_buf_size && !buf_.empty()) {
    send(buf_.data(), buf_.size());
    buf_.clear();
  }
  if (dos_text.size() >= out_buf_size) {
    send(dos_text.data(), dos_text.size());
    return;
  }
  buf_.append(dos_text);
  if (buf_.size() >= out_buf_size || write_through_) {
    send(buf_.data(), buf_.size());
    buf_.clear();
  }
}

bool text_out::flush() {
  if (!failed() && !buf_.empty()) send(buf_.data(), buf_.size());
  buf_.clear();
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
