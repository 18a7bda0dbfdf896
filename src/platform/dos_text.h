// SPDX-License-Identifier: GPL-3.0-or-later
// DOS text streams provided on Linux: CR LF written for every line feed;
// on reading, CR dropped and a Ctrl-Z ending the text.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/failure.h"

class search_context;

// The 64 KiB buffers of the streams a run closed, kept for the ones it
// opens next: a run opens a list and a listing per directory, and 64 KiB
// handed back at the top of the heap would go back to the system each
// time, to be asked for again.  The run owns one and hands it to the
// streams it opens; a stream given none allocates its own.
struct text_buffers {
  std::unique_ptr<char[]> in;
  std::string out;
};

// A DOS text file open for reading.
class text_in {
 public:
  explicit text_in(std::unique_ptr<byte_source> source, text_buffers* spare = nullptr);
  ~text_in();
  text_in(const text_in&) = delete;
  text_in& operator=(const text_in&) = delete;

  // Opens `path` for reading, found on its volume by search_context::open:
  // the last component matched ignoring ASCII case when the exact name
  // does not exist, only an ordinary file, a symbolic link followed only
  // to a file inside the directory that holds it.  Null on failure, the
  // reason in `why`: kind absent for no such file, damaged for a damaged
  // directory in an image.
  static std::unique_ptr<text_in> open(search_context& ctx, const std::string& path,
                                       failure* why, text_buffers* spare = nullptr);

  // Reads the next line into `line`, without its line feed, keeping at most
  // `max` characters and skipping the rest of the line.  CR bytes are
  // dropped and a Ctrl-Z ends the text.  Returns false, `line` empty, when
  // the text has no character left; a failed read ends the text as its end
  // would, and failed() tells the two apart.  A text longer than 64 MiB
  // fails there.
  bool read_line(std::string* line, size_t max);
  // The same without a copy: `line` views the buffer, or a line of the
  // stream's own when the line was cut by a refill or held CR bytes.  It
  // stays valid until the next read.
  bool read_line(std::string_view* line, size_t max);

  // True once a read of the underlying file failed; error() tells why.
  bool failed() const { return static_cast<bool>(error_); }
  const failure& error() const { return error_; }

  // Ends the text after `bytes` more bytes of the file, as if the file
  // ended there, for a reader that must not take more from a disc.
  void read_at_most(size_t bytes) { left_ = bytes; }

 private:
  bool fill();

  std::unique_ptr<byte_source> source_;
  text_buffers* spare_;
  std::unique_ptr<char[]> buf_;  // 64 KiB
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  std::string line_;  // a line that could not be viewed where it stands
  failure error_;
  size_t left_ = SIZE_MAX;  // bytes still to be read from the file
  uint64_t taken_ = 0;      // bytes read from it so far
};

// A DOS text stream written to a file descriptor: every line feed goes out
// as CR LF, nothing else changes.  The first failing write is remembered and
// later writes are dropped, so a caller can check once, where it matters.
class text_out {
 public:
  // `write_through` sends every write at once, as a screen wants.
  text_out(int fd, bool write_through, text_buffers* spare = nullptr);
  virtual ~text_out();
  text_out(const text_out&) = delete;
  text_out& operator=(const text_out&) = delete;

  // Virtual so that the screen on a terminal can show the text converted.
  virtual void write(std::string_view text);
  // Writes text already in the form write() sends, every line feed with
  // its CR in front, so that a writer of two copies forms it only once.
  virtual void write_dos(std::string_view dos_text);

  // Room to form text of write_dos()'s form in place, behind what is
  // buffered: at least `n` bytes from the place returned, up to *end.  What
  // is buffered is sent first when they do not fit, unless it is held
  // (hold_up_to()): then the buffer grows.  added(k) then takes
  // the first k bytes formed there as written, as write_dos() would; any
  // other write in between overwrites them.  A writer that forms its text
  // piece by piece is spared a copy of the whole.
  char* room(size_t n, char** end) {
    if (n > buf_.size() - used_ || failed()) make_room(n);
    *end = buf_.data() + buf_.size();
    return buf_.data() + used_;
  }
  void added(size_t n) {
    if (failed()) return;
    used_ += n;
    if (used_ >= send_at_ || write_through_) send_buffer();
  }
  // Sends what is buffered; false if any write so far failed.
  bool flush();
  // Flushes and lets go of the descriptor, which the owner closes; later
  // writes fail instead of reaching a descriptor number reused.  False if
  // any write so far failed.
  bool finish();
  // Lets go of the descriptor as finish() does, and of what is buffered
  // unsent: a writer that found the text already where it was going.
  void discard() {
    used_ = 0;
    fd_ = -1;
    if (!error_) error_ = EBADF;
  }
  // Keeps up to `n` bytes buffered before any is sent (at least
  // out_buf_size): a writer that may find its whole text already where it
  // goes, and then need not send it, holds it until it knows.
  void hold_up_to(size_t n) { send_at_ = n > out_buf_size ? n : out_buf_size; }
  // The bytes sent so far, and those buffered behind them.
  uint64_t sent() const { return sent_; }
  std::string_view buffered() const { return {buf_.data(), used_}; }
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

  // What is buffered is sent once it reaches this size.
  static constexpr size_t out_buf_size = 65536;

 private:
  void append(const char* data, size_t size);
  void make_room(size_t n);
  // Grows the buffer to hold `n` bytes, what it holds kept.
  void grow(size_t n);
  void send_buffer();
  void send(const char* data, size_t size);

  int fd_;
  bool write_through_;
  text_buffers* spare_;
  int error_ = 0;
  // The buffer's bytes are all there to be written into, at least
  // out_buf_size of them; the first `used_` are buffered text.
  std::string buf_;
  size_t used_ = 0;
  size_t send_at_ = out_buf_size;  // what is buffered is sent from this size on
  uint64_t sent_ = 0;
};
