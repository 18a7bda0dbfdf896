// SPDX-License-Identifier: GPL-3.0-or-later
// DOS text streams: CR LF written for every line feed; on reading, CR
// dropped and a Ctrl-Z ending the text.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos_text.h"
#include "platform/search_context.h"

namespace {

constexpr char ctrl_z = 0x1a;
constexpr size_t in_buf_size = 65536;
// No list of a disc comes near this; a larger one, or a sparse file that
// claims to be, would keep the run reading for as long as it claims.
constexpr uint64_t max_text_bytes = 64 * 1024 * 1024;

}  // namespace

text_in::text_in(std::unique_ptr<byte_source> source, text_buffers* spare)
    : source_(std::move(source)), spare_(spare) {
  if (spare_) buf_ = std::move(spare_->in);
  if (!buf_) buf_ = std::make_unique<char[]>(in_buf_size);
}

text_in::~text_in() {
  if (spare_ && !spare_->in) spare_->in = std::move(buf_);
}

// The volume finds the file; the stream only reads it.
std::unique_ptr<text_in> text_in::open(search_context& ctx, const std::string& path,
                                       failure* why, text_buffers* spare) {
  std::unique_ptr<byte_source> source = ctx.open(path, why);
  return source ? std::make_unique<text_in>(std::move(source), spare) : nullptr;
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
  if (used_ >= send_at_ || write_through_) send_buffer();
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
  if (used_ >= send_at_ || write_through_) send_buffer();
}

// What does not fit in the buffer's room sends the buffer first, so that
// the buffer need not move, unless the buffer is held and grows instead; a
// text larger than the buffer goes out on its own.
void text_out::append(const char* data, size_t size) {
  if (size > buf_.size() - used_ && used_ + size <= send_at_) grow(used_ + size);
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
  if (used_ + n <= send_at_ && !failed()) return grow(used_ + n);
  send_buffer();
  if (n > buf_.size()) buf_.resize(n);
}

// Doubled at least, so that text held piece by piece is not copied again
// for every piece.
void text_out::grow(size_t n) {
  if (n > buf_.size()) buf_.resize(std::max(n, std::min(2 * buf_.size(), send_at_)));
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
    sent_ += static_cast<uint64_t>(n);
  }
}
