// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cue_sheet.h"

#include <algorithm>

#include "platform/dos_rules.h"
#include "platform/track_modes.h"

namespace {

// A whole number of at most `digits` digits; false for anything else.
bool parse_number(std::string_view text, size_t digits, uint64_t* n) {
  if (text.empty() || text.size() > digits) return false;
  *n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *n = *n * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// The words of a line, a quoted run ("Game (USA).bin") being one word
// without its quotes; a quote left open runs to the end of the line.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    if (line[at] == '"') {
      size_t close = std::min(line.find('"', at + 1), line.size());
      out.push_back(line.substr(at + 1, close - at - 1));
      at = std::min(close + 1, line.size());
    } else {
      size_t stop = line.find_first_of(" \t", at);
      out.push_back(line.substr(at, stop - at));
      at = stop;
    }
  }
  return out;
}

// The name a FILE line gives.  Quoted, it is the quoted run; bare, it is
// everything up to the file type at the end of the line, so that a bare
// name with spaces in it is whole.
std::string file_name(std::string_view rest) {
  size_t at = rest.find_first_not_of(" \t");
  if (at == std::string_view::npos) return "";
  rest = rest.substr(at);
  if (rest[0] == '"') {
    size_t close = rest.find('"', 1);
    return close == std::string_view::npos ? "" : std::string(rest.substr(1, close - 1));
  }
  size_t end = rest.find_last_not_of(" \t") + 1;
  rest = rest.substr(0, end);
  size_t type = rest.find_last_of(" \t");
  if (type != std::string_view::npos) rest = rest.substr(0, rest.find_last_not_of(" \t", type) + 1);
  return std::string(rest);
}

// Reads a sheet line by line, following the byte position of every index
// in its file: a file may hold tracks of different sector sizes one after
// another, so a time is turned into a byte by the sizes of the tracks
// before it.
class cue_parser {
 public:
  explicit cue_parser(parsed_cue* sheet) : sheet_(sheet) {}

  bool line(std::string_view text, std::string* why) {
    std::vector<std::string_view> w = words(text);
    if (w.empty()) return true;
    std::string key = folded(w[0]);
    if (key == "file") return file(text.substr(text.find_first_not_of(" \t") + 4), why);
    if (key == "track") return track(w, why);
    if (key == "index") return index(w, why);
    return true;  // REM, TITLE, CDTEXTFILE, PREGAP, FLAGS, ...: nothing we need
  }

  bool finish(std::string* why) {
    if (!data_found_ || !data_started_) {
      *why = data_found_ ? "the cue sheet's data track " + std::to_string(sheet_->data.number) +
                               " has no INDEX 01"
                         : "the cue sheet names no MODE1 or MODE2 track";
      return false;
    }
    return true;
  }

  void next_line() { ++line_no_; }

 private:
  bool fail(const std::string& what, std::string* why) {
    *why = "line " + std::to_string(line_no_) + " of the cue sheet: " + what;
    return false;
  }

  // A track stays open across a FILE line: a sheet that keeps each
  // track's pregap at the end of the file before names the next file
  // between the track's INDEX 00 and its INDEX 01.
  bool file(std::string_view rest, std::string* why) {
    std::string name = file_name(rest);
    if (name.empty() || name.find('\0') != std::string::npos)
      return fail("FILE names no file", why);
    sheet_->files.push_back(std::move(name));
    mark_frame_ = mark_byte_ = 0;
    running_sector_ = 0;
    return true;
  }

  bool track(const std::vector<std::string_view>& w, std::string* why) {
    uint64_t number;
    if (sheet_->files.empty()) return fail("a TRACK before any FILE", why);
    if (++tracks_ > max_tracks) return fail("more than 99 tracks", why);
    if (w.size() < 3 || !parse_number(w[1], 2, &number) || number == 0)
      return fail("TRACK needs a number from 1 to 99 and a mode", why);
    if (!(mode_ = find_track_mode(sheet_kind::cue, w[2]))) return fail("unknown track mode " + std::string(w[2]), why);
    track_number_ = static_cast<unsigned>(number);
    first_index_ = true;
    if (mode_->data && !data_found_) {
      data_found_ = true;
      sheet_->data = {track_number_, "", {mode_->sector, mode_->data_at, 0, UINT64_MAX}};
    }
    return true;
  }

  bool index(const std::vector<std::string_view>& w, std::string* why) {
    uint64_t number, frame;
    if (!mode_) return fail("an INDEX outside a track", why);
    if (w.size() < 3 || !parse_number(w[1], 2, &number) || !parse_msf(w[2], &frame))
      return fail("INDEX needs a number and a time mm:ss:ff", why);
    if (frame < mark_frame_) return fail("INDEX times run backwards", why);
    if (!running_sector_) running_sector_ = mode_->sector;
    mark_byte_ += (frame - mark_frame_) * running_sector_;
    mark_frame_ = frame;
    running_sector_ = mode_->sector;
    if (data_started_ && !data_ended_ && first_index_ && sheet_->files.size() == data_file_) {
      sheet_->data.layout.end = mark_byte_;  // the next track of the file begins
      data_ended_ = true;
    }
    if (data_found_ && !data_started_ && track_number_ == sheet_->data.number && number == 1) {
      sheet_->data.file = sheet_->files.back();  // the file INDEX 01 stands in
      sheet_->data.layout.start = mark_byte_;
      data_file_ = sheet_->files.size();
      data_started_ = true;
    }
    first_index_ = false;
    return true;
  }

  parsed_cue* sheet_;
  size_t line_no_ = 1;
  unsigned tracks_ = 0;
  unsigned track_number_ = 0;
  const track_mode* mode_ = nullptr;  // of the track being read
  bool first_index_ = false;          // its next INDEX is its first
  uint64_t mark_frame_ = 0;           // the last index of the file
  uint64_t mark_byte_ = 0;            // and its byte
  uint32_t running_sector_ = 0;       // the sector size from it on
  bool data_found_ = false, data_started_ = false, data_ended_ = false;
  size_t data_file_ = 0;  // files.size() while the file of its INDEX 01 is read
};

}  // namespace

bool parse_msf(std::string_view msf, uint64_t* frames) {
  size_t c1 = msf.find(':'), c2 = c1 == std::string_view::npos ? c1 : msf.find(':', c1 + 1);
  uint64_t m, s, f;
  if (c2 == std::string_view::npos || !parse_number(msf.substr(0, c1), 4, &m) ||
      !parse_number(msf.substr(c1 + 1, c2 - c1 - 1), 2, &s) ||
      !parse_number(msf.substr(c2 + 1), 2, &f) || s >= 60 || f >= 75)
    return false;
  *frames = (m * 60 + s) * 75 + f;
  return true;
}

bool parse_cue(std::string_view text, parsed_cue* sheet, std::string* why) {
  *sheet = {};
  if (text.size() > max_sheet_size) {
    *why = "the cue sheet is larger than 64 KiB";
    return false;
  }
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);  // a byte-order mark
  cue_parser parser(sheet);
  while (!text.empty()) {
    size_t stop = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, stop);
    if (!parser.line(line, why)) return false;
    if (stop == std::string_view::npos) break;
    text.remove_prefix(stop + (text.substr(stop, 2) == "\r\n" ? 2 : 1));
    parser.next_line();
  }
  return parser.finish(why);
}
