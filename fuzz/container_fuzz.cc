// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the container layer: the cue sheet and TOC
// parsers, the content probe, and the reader each of them leads to.  The
// first byte picks what the rest is:
//   0 a cue sheet, parsed;  1 a TOC, parsed;
//   2 a cue sheet and 3 a TOC, written beside a small raw image and
//     opened by the block reader, every block of the track read;
//   4 the content of an image file: the next byte picks a sector size and
//     a pregap, and the 16 sectors before the volume descriptor are zeros
//     added here, so that no mutation is spent on them; probed, opened and
//     read.
// Whatever a sheet says, the track found must lie where a reader can read
// it, and no read may leave the track.  The sheets lie in a directory of
// their own beside a host image that no sheet may reach, by its name
// ("../host.bin") or through the link "out.bin" beside them: a track read
// from it ends the run.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/block_reader.h"
#include "platform/cue_sheet.h"
#include "platform/image_probe.h"
#include "platform/toc_sheet.h"
#include "scratch_files.h"

namespace {

const std::string& scratch() { return scratch_dir("container-fuzz"); }

// The mark in the volume descriptor of the host image.
constexpr char host_mark[] = "HOST IMAGE";

// 24 raw MODE1 sectors, a volume descriptor in the 16th: what the sheets
// of the corpus name as "cd.bin", and with `mark` in its descriptor's
// system field the host image.
std::string raw_disc(const char* mark = "") {
  std::string out;
  for (int i = 0; i < 24; ++i) {
    std::string s(2352, '\0');
    memset(&s[1], 0xff, 10);
    s[15] = 1;
    if (i == 16)
      memcpy(&s[16],
             "\x01"
             "CD001\x01",
             7);
    if (i == 16) memcpy(&s[16 + 8], mark, strlen(mark));
    out += s;
  }
  return out;
}

void check_layout(const track_layout& t) {
  static const uint32_t sectors[] = {2048, 2144, 2336, 2352, 2432, 2448};
  bool known = false;
  for (uint32_t s : sectors) known |= t.sector == s;
  if (!known || t.data_at + 2048 > t.sector || t.start > (uint64_t{1} << 48)) abort();
}

void check_track(const sheet_track& t) {
  if (t.file.empty() || t.file.find('\0') != std::string::npos || t.number == 0 || t.number > 99)
    abort();
  check_layout(t.layout);
}

// Reads every block of the track, and one past it, which must fail.  Only
// a sheet names another file: an image read as it stands may carry the
// host's mark in its own bytes.
void read_all(const std::string& path, bool sheet) {
  failure why;
  std::unique_ptr<block_reader> r = block_reader::open(path, &why);
  if (!r) {
    if ((why.what() != failure::kind::damaged && why.what() != failure::kind::other) ||
        why.why().empty())
      abort();
    return;
  }
  std::vector<char> buf(32 * block_size);
  if (sheet && r->read(r->first() + 16, 1, block_size, buf.data()) &&
      memcmp(buf.data() + 8, host_mark, sizeof host_mark - 1) == 0)
    abort();  // a sheet led off its directory
  for (uint32_t lsn = r->first(); lsn < r->end();) {
    uint32_t n = std::min<uint32_t>(32, r->end() - lsn);
    if (!r->read(lsn, n, 0, buf.data())) abort();
    lsn += n;
  }
  if (r->read(r->end(), 1, 0, buf.data())) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    scratch();  // made before the first input, removed at exit
    std::filesystem::create_directory(scratch() + "/disc");
    write_file(scratch() + "/disc/cd.bin", raw_disc());
    write_file(scratch() + "/host.bin", raw_disc(host_mark));
    std::filesystem::create_symlink("../host.bin", scratch() + "/disc/out.bin");
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string why;
  switch (data[0] % 5) {
    case 0: {
      parsed_cue sheet;
      if (parse_cue(rest, &sheet, &why))
        check_track(sheet.data);
      else if (why.empty())
        abort();
      break;
    }
    case 1: {
      sheet_track t;
      if (parse_toc(rest, &t, &why))
        check_track(t);
      else if (why.empty())
        abort();
      break;
    }
    case 2:
    case 3: {
      std::string sheet = scratch() + (data[0] % 5 == 2 ? "/disc/s.cue" : "/disc/s.toc");
      write_file(sheet, rest);
      read_all(sheet, true);
      break;
    }
    default: {
      if (rest.empty()) return 0;
      static const uint32_t sectors[] = {2048, 2352, 2448, 2336};
      uint32_t sector = sectors[rest[0] & 3];
      size_t pregap = rest[0] & 4 ? 150 : 0;
      std::string image(size_t{sector} * (pregap + 16), '\0');
      image += rest.substr(1);
      auto read = [&image](uint64_t at, size_t len, char* buf) {
        size_t n = at < image.size() ? std::min(len, image.size() - static_cast<size_t>(at)) : 0;
        memcpy(buf, image.data() + at, n);
        return n;
      };
      if (std::optional<track_layout> t = probe_track(read, image.size())) {
        check_layout(*t);
        if (t->start >= image.size() || t->end != image.size()) abort();
      }
      other_format(rest);
      std::string path = scratch() + "/disc/image.img";
      write_file(path, image);
      read_all(path, false);
    }
  }
  return 0;
}
