// SPDX-License-Identifier: GPL-3.0-or-later
// Data blocks of an image file: which file and which layout, from the
// sheet or the content, then each block's 2048 bytes out of its sector by
// pread.  Every file is opened without blocking and checked to be a
// regular file before a byte of it is read.
#include "platform/block_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cue_sheet.h"
#include "platform/disc_root.h"
#include "platform/dos_rules.h"
#include "platform/image_probe.h"
#include "platform/toc_sheet.h"
#include "platform/volume_descriptor.h"

namespace {

constexpr uint32_t run_sectors = 32;       // raw sectors read at once
constexpr size_t max_sheets_tried = 100;   // cue sheets looked into for a .bin

// Reads up to `len` bytes at `at`; the count read, short at the end of the
// file or on an error.
size_t pread_full(int fd, uint64_t at, size_t len, char* buf) {
  size_t got = 0;
  while (got < len) {
    ssize_t n = pread(fd, buf + got, len - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// The blocks of one data track of one file.  A plain track is read in one
// pread; a raw one a run of sectors at a time, the data copied out of each.
class sector_blocks : public block_reader {
 public:
  sector_blocks(int fd, track_layout t, uint32_t blocks) : block_reader(0, blocks), fd_(fd), t_(t) {
    if (!plain()) scratch_.resize(size_t{run_sectors} * t_.sector);
  }
  ~sector_blocks() override { close(fd_); }
  sector_blocks(const sector_blocks&) = delete;
  sector_blocks& operator=(const sector_blocks&) = delete;

  bool read(uint32_t lsn, uint32_t count, size_t need, char* buf) const override {
    if (!holds(lsn, count) || need > size_t{count} * block_size) return false;
    size_t got = 0;  // bytes of data given, one after another
    if (plain()) {
      uint64_t at = t_.start + uint64_t{lsn} * block_size;
      size_t len = static_cast<size_t>(std::min<uint64_t>(size_t{count} * block_size, t_.end - at));
      return pread_full(fd_, at, len, buf) >= need;
    }
    for (uint32_t done = 0; done < count && got == size_t{done} * block_size;) {
      uint32_t n = std::min(count - done, run_sectors);
      uint64_t at = t_.start + uint64_t{lsn + done} * t_.sector;
      size_t len = static_cast<size_t>(std::min<uint64_t>(uint64_t{n} * t_.sector, t_.end - at));
      size_t arrived = pread_full(fd_, at, len, scratch_.data());
      for (uint32_t i = 0; i < n; ++i) {
        size_t from = size_t{i} * t_.sector + t_.data_at;
        size_t k = from < arrived ? std::min(block_size, arrived - from) : 0;
        if (k) memcpy(buf + size_t{done + i} * block_size, scratch_.data() + from, k);
        got += k;
        if (k < block_size) break;
      }
      done += n;
    }
    return got >= need;
  }

 private:
  bool plain() const { return t_.sector == block_size && t_.data_at == 0; }

  int fd_;
  track_layout t_;
  mutable std::vector<char> scratch_;  // one run of raw sectors
};

// An open regular file, or the reason it is not one.
struct opened {
  int fd = -1;
  struct stat st {};
  std::string reason;
  bool missing = false;  // there is no such file
  bool outside = false;  // it lies outside the directory it must lie in
};

// Opens `path` for reading when it is a regular file.  It is stat'ed
// first, so that a FIFO or a device is refused without an open that could
// block or start a drive; the open itself does not block either, and the
// file opened must be the one stat'ed.
opened open_regular(const std::string& path) {
  opened f;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    f.missing = errno == ENOENT;
    f.reason = std::strerror(errno);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    f.reason = S_ISDIR(st.st_mode)                          ? "it is a directory"
               : S_ISFIFO(st.st_mode)                       ? "it is a FIFO"
               : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "it is a device"
                                                            : "it is not a regular file";
    return f;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    f.reason = std::strerror(errno);
    return f;
  }
  if (fstat(fd, &f.st) != 0 || f.st.st_dev != st.st_dev || f.st.st_ino != st.st_ino) {
    close(fd);
    f.reason = "it changed while it was opened";
    return f;
  }
  f.fd = fd;
  return f;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The extension of `path`, folded: "cue" for "GAME.CUE".
std::string extension(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
  return folded(std::string_view(path).substr(dot + 1));
}

std::string without_extension(const std::string& path) {
  return path.substr(0, path.size() - extension(path).size());
}

// A name a sheet gives, taken relative to the sheet's own directory.  An
// absolute name is the path the file had where the sheet was made; the
// sheet is outside input and must not pick a file anywhere on this
// machine, so only its last component is looked for beside the sheet.
std::string named_by(const std::string& sheet, const std::string& name) {
  if (name[0] != '/') return dir_of(sheet) + name;
  return dir_of(sheet) + name.substr(name.rfind('/') + 1);
}

using real_path = std::unique_ptr<char, decltype(&free)>;

// `path` with its links resolved, or null with errno set.
real_path resolved(const std::string& path) {
  return real_path(realpath(path.empty() ? "." : path.c_str(), nullptr), free);
}

// Opens `path`, a file a sheet names, as open_regular does, but only when
// it lies in the sheet's directory `dir` (or below it) once its links are
// resolved: a sheet, or a link beside it, must not lead to this machine's
// own files.  The resolved path is checked before anything is opened, and
// the file opened is checked again, so that a link put in its place
// meanwhile leads nowhere either.
opened open_beside(const std::string& dir, const std::string& path) {
  opened f;
  disc_root inside;
  inside.set(dir);
  real_path target = resolved(path);
  if (!target) {
    f.missing = errno == ENOENT;
    f.reason = std::strerror(errno);
    return f;
  }
  if (inside.holds(target.get())) {
    f = open_regular(target.get());
    if (f.fd < 0 || inside.holds_open(f.fd, target.get())) return f;
    close(f.fd);
    f = {};
  }
  f.outside = true;
  f.reason = "it lies outside the sheet's directory";
  return f;
}

// The whole text of the sheet `path`, or false with `why` set.
bool read_sheet(const std::string& path, const char* what, std::string* text, std::string* why) {
  opened f = open_regular(path);
  if (f.fd < 0) {
    *why = std::string(what) + " cannot be opened: " + f.reason;
    return false;
  }
  bool fits = f.st.st_size <= static_cast<off_t>(max_sheet_size);
  if (fits) {
    text->resize(static_cast<size_t>(f.st.st_size));
    text->resize(pread_full(f.fd, 0, text->size(), text->data()));
  }
  close(f.fd);
  if (!fits) *why = std::string(what) + " is larger than 64 KiB";
  return fits;
}

// The reader of the track `t` of the open file `f`, once the track is
// found to lie inside the file and to hold a volume descriptor in its
// block 16.  `what` names the track in a reason ("track 2 of the cue
// sheet").
std::unique_ptr<block_reader> track_reader(opened f, track_layout t, const std::string& what,
                                           std::string* why) {
  uint64_t size = static_cast<uint64_t>(f.st.st_size);
  std::string reason;
  if (t.start >= size)
    reason = what + " starts past the end of its file";
  else if (t.end != UINT64_MAX && t.end > size)
    reason = what + " ends past the end of its file";
  else if (t.end <= t.start)
    reason = what + " is empty";
  if (!reason.empty()) {
    close(f.fd);
    *why = reason;
    return nullptr;
  }
  t.end = std::min(t.end, size);
  uint64_t blocks = (t.end - t.start + t.sector - 1) / t.sector;
  auto reader = std::make_unique<sector_blocks>(
      f.fd, t, static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX)));
  if (!reader->read_descriptor()) {
    *why = what + " holds no ISO 9660 volume";
    return nullptr;
  }
  return reader;
}

// The one entry of the directory of `path` spelt like its last component
// ignoring ASCII case, "" when there is none or more than one.  Sheets
// written on systems that ignore case often spell their files otherwise
// than the files are named once unpacked ("GAME.BIN" for "game.bin").
std::string spelt_otherwise(const std::string& path) {
  std::string dir = dir_of(path), want = folded(std::string_view(path).substr(dir.size()));
  std::string found;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (folded(e->d_name) != want) continue;
      if (!found.empty()) {
        found.clear();
        break;
      }
      found = dir + e->d_name;
    }
    closedir(d);
  }
  return found;
}

// The file `name` of the sheet `sheet` names, opened in the sheet's
// directory: by the name as given, or for a path a sheet made on Windows
// gives ("C:\Games\cd.bin") by its last component, or by a spelling that
// differs in case.  A file outside the sheet's directory is refused
// whatever the spelling.
opened file_of_sheet(const std::string& sheet, const std::string& name) {
  std::string dir = dir_of(sheet), path = named_by(sheet, name);
  opened f = open_beside(dir, path);
  size_t backslash = name.rfind('\\');
  if (f.missing && backslash != std::string::npos && backslash + 1 < name.size()) {
    path = dir + name.substr(backslash + 1);
    if (opened g = open_beside(dir, path); !g.missing) f = g;
  }
  if (f.missing) {
    // Only a directory inside the sheet's is searched for another spelling.
    disc_root inside;
    inside.set(dir);
    std::string other = inside.holds_path(dir_of(path)) ? spelt_otherwise(path) : "";
    if (!other.empty()) {
      opened g = open_beside(dir, other);
      if (g.fd >= 0 || g.outside) f = g;
    }
  }
  return f;
}

// The data track a sheet found, in the file it names.
std::unique_ptr<block_reader> from_sheet(const std::string& sheet, const struct stat& sheet_st,
                                         const char* what, const sheet_track& track,
                                         std::string* why) {
  opened f = file_of_sheet(sheet, track.file);
  if (f.fd >= 0 && same_file(f.st, sheet_st)) {
    close(f.fd);
    f = {};
    f.reason = "it is the sheet itself";
  }
  if (f.outside) {
    *why = std::string(what) + " names " + track.file + ", a file outside the sheet's directory";
    return nullptr;
  }
  if (f.fd < 0) {
    *why = std::string(what) + " names " + track.file + ", which cannot be opened: " + f.reason;
    return nullptr;
  }
  return track_reader(f, track.layout, "track " + std::to_string(track.number) + " of " + what,
                      why);
}

std::unique_ptr<block_reader> open_cue(const std::string& file, const struct stat& st,
                                       std::string* why) {
  std::string text;
  parsed_cue sheet;
  if (!read_sheet(file, "the cue sheet", &text, why) || !parse_cue(text, &sheet, why))
    return nullptr;
  return from_sheet(file, st, "the cue sheet", sheet.data, why);
}

std::unique_ptr<block_reader> open_toc(const std::string& file, const struct stat& st,
                                       std::string* why) {
  std::string text;
  sheet_track track;
  if (!read_sheet(file, "the TOC", &text, why) || !parse_toc(text, &track, why)) return nullptr;
  return from_sheet(file, st, "the TOC", track, why);
}

// A file read by its content alone; `no_image` is set when nothing in it
// is a track we read.
std::unique_ptr<block_reader> by_content(opened f, std::string* why, bool* no_image) {
  uint64_t size = static_cast<uint64_t>(f.st.st_size);
  int fd = f.fd;
  auto read = [fd](uint64_t at, size_t len, char* buf) { return pread_full(fd, at, len, buf); };
  if (std::optional<track_layout> t = probe_track(read, size)) {
    return track_reader(f, *t, "the data track", why);
  }
  char head[16];
  std::string other = other_format(std::string_view(head, pread_full(fd, 0, sizeof head, head)));
  close(fd);
  *why = other.empty() ? "not a disc image zentraf reads" : other;
  *no_image = true;
  return nullptr;
}

// A cue sheet beside the .bin `bin` that names it: the one of the same
// name first, then any other in its directory, as a set named the way
// archives name them ("Game (USA).cue" naming "Game (USA) (Track 1).bin")
// has no sheet of the .bin's own name.  "" when there is none.
std::string sheet_naming(const std::string& bin, const struct stat& bin_st) {
  std::vector<std::string> candidates;
  std::string stem = without_extension(bin);
  candidates.push_back(stem + "cue");
  candidates.push_back(stem + "CUE");
  std::string dir = dir_of(bin);
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string path = dir + e->d_name;
      if (extension(path) == "cue" && path != candidates[0] && path != candidates[1])
        candidates.push_back(path);
      if (candidates.size() >= max_sheets_tried) break;
    }
    closedir(d);
  }
  for (const std::string& sheet : candidates) {
    std::string text, why;
    parsed_cue parsed;
    if (!read_sheet(sheet, "", &text, &why)) continue;
    parse_cue(text, &parsed, &why);  // a sheet refused for its data track still names its files
    for (const std::string& name : parsed.files) {
      struct stat st;
      if (stat(named_by(sheet, name).c_str(), &st) == 0 && same_file(st, bin_st)) return sheet;
    }
  }
  return "";
}

// A CloneCD or Alcohol sheet describes the image of its own name beside
// it, whose content tells its layout.
std::unique_ptr<block_reader> open_companion(const std::string& sheet, const char* ext,
                                             std::string* why, bool* no_image) {
  std::string stem = without_extension(sheet);
  std::string reason;
  for (std::string path : {stem + folded(ext), stem + ext}) {
    opened f = open_beside(dir_of(sheet), path);
    if (f.fd >= 0) return by_content(f, why, no_image);
    if (reason.empty() || f.outside) reason = f.reason;
  }
  *why = "its image " + stem + folded(ext) + " cannot be opened: " + reason;
  return nullptr;
}

}  // namespace

bool block_reader::read_descriptor() {
  uint32_t lsn = first_ + descriptor_block;
  descriptor_whole_ = read(lsn, 1, block_size, descriptor_);
  if (!descriptor_whole_ && !read(lsn, 1, 7, descriptor_)) return false;
  return is_volume_descriptor(descriptor_, vd_primary);
}

// A file that is no image at all (not a regular file, no track found in
// it) is refused as kind other, as any file that is no directory is; a
// container that is refused, or its sheet, as damaged.
std::unique_ptr<block_reader> block_reader::open(const std::string& file, failure* why) {
  std::string reason;
  bool no_image = false;
  std::unique_ptr<block_reader> reader;
  opened f = open_regular(file);
  if (f.fd < 0) {
    reason = f.reason;
    no_image = true;
  } else {
    std::string ext = extension(file);
    std::string sheet = ext == "bin" ? sheet_naming(file, f.st) : "";
    if (ext == "cue" || !sheet.empty()) {
      close(f.fd);
      struct stat st = f.st;
      if (!sheet.empty() && stat(sheet.c_str(), &st) != 0)
        reason = std::strerror(errno);
      else
        reader = open_cue(sheet.empty() ? file : sheet, st, &reason);
    } else if (ext == "toc") {
      close(f.fd);
      reader = open_toc(file, f.st, &reason);
    } else if (ext == "ccd" || ext == "mds") {
      close(f.fd);
      reader = open_companion(file, ext == "ccd" ? "IMG" : "MDF", &reason, &no_image);
    } else {
      reader = by_content(f, &reason, &no_image);
    }
  }
  if (!reader && why)
    *why = failure::image(no_image ? failure::kind::other : failure::kind::damaged, "open image",
                          file, reason);
  return reader;
}
