// SPDX-License-Identifier: GPL-3.0-or-later
// The MS-DOS file services the conversion is written against, provided on
// Linux: the directory search with its ffblk record and packed dates, DOS
// text streams (CR LF out; CR dropped and Ctrl-Z ending the text in), and
// the screen.  The conversion reaches the operating system only through
// this folder.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

// The packed dates of ffblk, and the name rules of the search.
#include "platform/dos_rules.h"
#include "platform/failure.h"

// Attribute bits of a directory entry.
enum : uint8_t {
  FA_RDONLY = 0x01,
  FA_HIDDEN = 0x02,
  FA_SYSTEM = 0x04,
  FA_LABEL = 0x08,
  FA_DIREC = 0x10,
  FA_ARCH = 0x20,
};

// errno after a search that ran but found no (more) entries, as DOS's
// "no more files"; any other errno means the directory could not be searched.
constexpr int ENMFILE = ENODATA;

struct find_state;
struct find_state_free {
  void operator()(find_state* state) const;
};

// The directory search record.  It owns its search state, so a search
// abandoned before its end leaks nothing.
struct ffblk {
  std::unique_ptr<find_state, find_state_free> ff_reserved;
  uint8_t ff_attrib = 0;
  uint16_t ff_ftime = 0;
  uint16_t ff_fdate = 0;
  int64_t ff_fsize = 0;  // 64 bits: a file over 4 GiB keeps its true size
  std::string ff_name;   // as the file system reports it, no path
  // Which directory or file the entry is, so that a walk can tell one it
  // has visited: device and inode on a tree (a link's target), the image's
  // own number and the entry's first block in an image.
  uint64_t ff_dev = 0;
  uint64_t ff_ino = 0;
};

// Starts a search for `path`, whose last component may hold the wildcards
// * and ?, matched ignoring ASCII case; everything before the last "/" is
// literal.  Ordinary files are always reported; directories only when
// `attrib` holds FA_DIREC, hidden and system entries only with FA_HIDDEN or
// FA_SYSTEM.  Of those, only entries holding every bit of `required` are
// reported, as the long-name search of later DOS versions takes its
// must-match attributes: FA_DIREC in both lists directories alone, and the
// search need not look closer at what the directory already calls a file.
// Returns 0 with the first entry in `blk`, or -1 with errno ENMFILE when
// nothing matches, another errno when it cannot search (EIO for a damaged
// directory in an image, ENOTDIR for a file that is no image).
int findfirst(const std::string& path, ffblk* blk, int attrib, int required = 0);

// Continues the search of `blk`: 0 and the next entry, or -1 (errno ENMFILE)
// when none is left.  Entries come in the order the directory holds them.
int findnext(ffblk* blk);

// A source of bytes behind a text stream: a file, or a file inside an image.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Fills up to `size` bytes; returns the count, 0 at the end, -1 on error.
  virtual long read(char* buf, size_t size) = 0;
};

// A DOS text file open for reading.
class text_in {
 public:
  explicit text_in(std::unique_ptr<byte_source> source);
  ~text_in();
  text_in(const text_in&) = delete;
  text_in& operator=(const text_in&) = delete;

  // Opens `path` for reading.  The last component is matched ignoring ASCII
  // case when the exact name does not exist.  Only an ordinary file opens:
  // a pipe or device must not leave the program waiting.  Null on failure,
  // errno ENOENT for no such file, EIO for a damaged directory in an image.
  static std::unique_ptr<text_in> open(const std::string& path);

  // Reads the next line into `line`, without its line feed, keeping at most
  // `max` characters and skipping the rest of the line.  CR bytes are
  // dropped and a Ctrl-Z ends the text.  Returns false, `line` empty, when
  // the text has no character left; a failed read ends the text as its end
  // would, and failed() tells the two apart.
  bool read_line(std::string* line, size_t max);

  // True once a read of the underlying file failed.
  bool failed() const { return failed_; }

  // Ends the text after `bytes` more bytes of the file, as if the file
  // ended there, for a reader that must not take more from a disc.
  void read_at_most(size_t bytes) { left_ = bytes; }

 private:
  bool fill();

  std::unique_ptr<byte_source> source_;
  std::unique_ptr<char[]> buf_;  // 64 KiB
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  size_t left_ = SIZE_MAX;  // bytes still to be read from the file
};

// A DOS text stream written to a file descriptor: every line feed goes out
// as CR LF, nothing else changes.  The first failing write is remembered and
// later writes are dropped, so a caller can check once, where it matters.
class text_out {
 public:
  // `write_through` sends every write at once, as a screen wants.
  text_out(int fd, bool write_through);
  virtual ~text_out();
  text_out(const text_out&) = delete;
  text_out& operator=(const text_out&) = delete;

  // Virtual so that the screen on a terminal can show the text converted.
  virtual void write(std::string_view text);
  // Writes text already in the form write() sends, every line feed with
  // its CR in front, so that a writer of two copies forms it only once.
  virtual void write_dos(std::string_view dos_text);
  // Sends what is buffered; false if any write so far failed.
  bool flush();
  // Flushes and lets go of the descriptor, which the owner closes; later
  // writes fail instead of reaching a descriptor number reused.  False if
  // any write so far failed.
  bool finish();
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  void send(const char* data, size_t size);

  int fd_;
  bool write_through_;
  int error_ = 0;
  std::string buf_;
};

// The screen: standard output as a DOS text stream, written through at
// once when it is a terminal and buffered when it is redirected.  On a
// terminal the text, CP437 from the disc, is shown in the locale's
// character set as a DOS screen drew it, no control character raw;
// redirected, its bytes go out unchanged.
text_out& screen();

// Writes a message, which may carry this machine's paths, to the screen:
// on a terminal every control character but LF (C1 included) in caret
// notation and every other byte as it is; redirected, unchanged.  Its line
// feeds go out as CR LF, like the screen's text, unless `dos_line_ends` is
// false: messages on their own (no screen copy between them) are read by
// cron mail, logger and grep, to which a CR is noise.
void write_message(std::string_view text, bool dos_line_ends = true);

// On a terminal, ends the line the screen's text left open (a listing's
// last line has no line end), so that the shell's prompt starts on a line
// of its own.  Redirected, nothing: the copy stays the listing's bytes.
void end_screen_line();

// Sends what the screen holds; the failure of the first write that failed
// so far, if one did.
failure flush_screen();

// Writes `text` to standard output as it stands, line feeds included, for
// what scripts read (the help and the version), not the DOS screen.  The
// failure, if the write failed.
failure write_plain_stdout(std::string_view text);

// Writes `text` to standard error, the one place for a message that cannot
// go to the screen because the screen itself failed.
void write_stderr(std::string_view text);
