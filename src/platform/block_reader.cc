// SPDX-License-Identifier: GPL-3.0-or-later
// Data blocks of an image file: whole blocks by pread from a plain image,
// libcdio's data-sector reads from BIN/CUE and cdrdao images.
#include "platform/block_reader.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/dos_rules.h"

namespace {

constexpr uint32_t descriptor_block = 16;  // the primary volume descriptor

// Set by the log handler when libcdio reports an error; the call that was
// running counts as failed.
bool lib_failed = false;

// libcdio's default handler writes warnings to standard output, in the
// middle of the listings, and ends the process on an error.  This one
// stays silent and leaves the decision to the caller.  A failed assertion
// is another matter: libcdio would go on in a state it does not handle,
// reading past its buffers, so the process ends as libcdio's own handler
// ends it.  The checks before libcdio is handed a file keep it from that.
void quiet_log(cdio_log_level_t level, const char[]) {
  if (level >= CDIO_LOG_ASSERT) abort();
  if (level >= CDIO_LOG_ERROR) lib_failed = true;
}

// True when `block` begins as an ISO 9660 volume descriptor does.
bool volume_descriptor(const char* block) { return memcmp(block + 1, "CD001", 5) == 0; }

// A plain image: the file is its blocks, one after another.
class file_blocks : public block_reader {
 public:
  file_blocks(int fd, uint32_t blocks) : block_reader(0, blocks), fd_(fd) {}
  ~file_blocks() override { close(fd_); }
  file_blocks(const file_blocks&) = delete;
  file_blocks& operator=(const file_blocks&) = delete;

  bool read(uint32_t lsn, uint32_t count, size_t need, char* buf) const override {
    if (!holds(lsn, count)) return false;
    size_t want = size_t{count} * block_size, got = 0;
    off_t at = static_cast<off_t>(lsn) * static_cast<off_t>(block_size);
    while (got < want) {
      ssize_t n = pread(fd_, buf + got, want - got, at + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got >= need;
  }

 private:
  int fd_;
};

// An image libcdio opened: its data track read sector by sector, the
// 2048 bytes of user data out of each MODE1 or MODE2 Form 1 sector.
class cdio_blocks : public block_reader {
 public:
  cdio_blocks(CdIo_t* cdio, bool mode2, uint32_t first, uint32_t end)
      : block_reader(first, end), cdio_(cdio), mode2_(mode2) {}
  ~cdio_blocks() override { cdio_destroy(cdio_); }
  cdio_blocks(const cdio_blocks&) = delete;
  cdio_blocks& operator=(const cdio_blocks&) = delete;

  // libcdio answers success for sectors past the end of a track image, so
  // only the bounds checked here keep a read inside it.
  bool read(uint32_t lsn, uint32_t count, size_t need, char* buf) const override {
    if (!holds(lsn, count) || need > size_t{count} * block_size) return false;
    lib_failed = false;
    driver_return_code_t rc =
        mode2_ ? cdio_read_mode2_sectors(cdio_, buf, static_cast<lsn_t>(lsn), false, count)
               : cdio_read_mode1_sectors(cdio_, buf, static_cast<lsn_t>(lsn), false, count);
    return rc == DRIVER_OP_SUCCESS && !lib_failed;
  }

 private:
  CdIo_t* cdio_;
  bool mode2_;
};

bool regular_file(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The extension of `file`, folded: "cue" for "GAME.CUE".
std::string extension(const std::string& file) {
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return "";
  return folded(std::string_view(file).substr(dot + 1));
}

// A plain image, when block 16 of `file` is a volume descriptor.
std::unique_ptr<block_reader> open_plain(const std::string& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not hang
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  uint64_t blocks = (static_cast<uint64_t>(st.st_size) + block_size - 1) / block_size;
  auto plain = std::make_unique<file_blocks>(
      fd, static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX)));
  char block[block_size];
  if (!plain->read(descriptor_block, 1, block_size, block) || !volume_descriptor(block))
    return nullptr;
  return plain;
}

// libcdio reads a cue sheet's data from the .bin named like it and a
// .bin's sheet from the .cue named like it, whatever the sheet says: that
// companion, "" when there is none.
std::string companion(const std::string& file, const std::string& ext) {
  char* other = ext == "cue" ? cdio_is_cuefile(file.c_str()) : cdio_is_binfile(file.c_str());
  std::string name = other ? other : "";
  free(other);
  return name;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while ((at = text.find_first_not_of(separators, at)) != std::string_view::npos) {
    size_t stop = text.find_first_of(separators, at);
    parts.push_back(text.substr(at, stop - at));
    at = stop;
  }
  return parts;
}

// A cdrdao TOC names its data files, which libcdio opens relative to the
// current directory, quoted or not; a FIFO or device among them would
// hang the open or read what is no disc.  And libcdio 2.1.0 divides by
// zero on the track modes MODE2, MODE2_FORM1 and MODE2_FORM2.  Without a
// parser of our own, every word and every quoted run of every line that
// names something other than a regular file or a directory, and every
// such mode, refuses the TOC.  A TOC is a few lines of text; a large one
// is no TOC.
bool toc_safe(const std::string& file) {
  constexpr size_t max_toc = 1 << 20;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text(max_toc + 1, '\0');
  ssize_t n = ::read(fd, text.data(), text.size());
  close(fd);
  if (n < 0 || static_cast<size_t>(n) > max_toc) return false;
  text.resize(static_cast<size_t>(n));
  for (std::string_view line : split(text, "\r\n")) {
    std::vector<std::string_view> names = split(line, " \t\"");
    for (std::string_view word : names) {
      if (word == "MODE2" || word == "MODE2_FORM1" || word == "MODE2_FORM2") return false;
    }
    std::vector<std::string_view> quoted = split(line, "\t\"");
    names.insert(names.end(), quoted.begin(), quoted.end());
    size_t space = line.find_first_of(" \t");
    if (space != std::string_view::npos) {
      quoted = split(line.substr(space + 1), "\t\"");
      names.insert(names.end(), quoted.begin(), quoted.end());
    }
    for (std::string_view name : names) {
      struct stat st;
      if (stat(std::string(name).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return false;
    }
  }
  return true;
}

// The first MODE1 or MODE2 Form 1 track of a BIN/CUE or cdrdao image.
// What libcdio opens must be an ordinary file: a FIFO would hang the open.
// Nero images are left alone: libcdio 2.1.0's reader fails assertions on
// a damaged footer, and gives wrong data for sound ones.
std::unique_ptr<block_reader> open_with_cdio(const std::string& file) {
  std::string ext = extension(file);
  if (ext != "cue" && ext != "bin" && ext != "toc") return nullptr;
  if (ext == "cue" || ext == "bin") {
    std::string other = companion(file, ext);
    if (!regular_file(other.c_str())) return nullptr;
    // libcdio 2.1.0 reads a sheet's MODE1/2048 track as raw sectors; a
    // .bin of plain blocks is read as it stands.
    if (ext == "cue")
      if (std::unique_ptr<block_reader> plain = open_plain(other)) return plain;
  }
  if (ext == "toc" && !toc_safe(file)) return nullptr;
  CdIo_t* cdio = cdio_open(file.c_str(), DRIVER_UNKNOWN);
  if (!cdio) return nullptr;
  track_t first = cdio_get_first_track_num(cdio), last = cdio_get_last_track_num(cdio);
  if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK) last = 0;
  for (unsigned t = first; t <= last; ++t) {
    track_format_t format = cdio_get_track_format(cdio, static_cast<track_t>(t));
    if (format != TRACK_FORMAT_DATA && format != TRACK_FORMAT_XA) continue;
    lsn_t start = cdio_get_track_lsn(cdio, static_cast<track_t>(t));
    lsn_t stop = cdio_get_track_last_lsn(cdio, static_cast<track_t>(t));
    if (start == CDIO_INVALID_LSN || stop == CDIO_INVALID_LSN || start < 0 || stop < start) break;
    return std::make_unique<cdio_blocks>(cdio, format == TRACK_FORMAT_XA,
                                         static_cast<uint32_t>(start),
                                         static_cast<uint32_t>(stop) + 1);
  }
  cdio_destroy(cdio);
  return nullptr;
}

}  // namespace

std::unique_ptr<block_reader> block_reader::open(const std::string& file) {
  cdio_log_set_handler(quiet_log);
  std::unique_ptr<block_reader> reader;
  if (regular_file(file.c_str()) && !(reader = open_plain(file))) reader = open_with_cdio(file);
  if (!reader) errno = ENOTDIR;
  return reader;
}
