// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/toc_sheet.h"

#include <optional>
#include <vector>

#include "platform/cue_sheet.h"
#include "platform/dos_rules.h"
#include "platform/track_modes.h"

namespace {

// A word of the TOC: a keyword, a number, a time, "#offset", a brace, or
// a string (quoted, its escapes undone).
struct token {
  std::string text;
  bool quoted = false;
};

// Splits the TOC into tokens; comments run from "//" to the line's end.
// Nullopt for a string left open.
std::optional<std::vector<token>> tokens(std::string_view text) {
  std::vector<token> out;
  size_t at = 0;
  while (at < text.size()) {
    char c = text[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
    } else if (text.substr(at, 2) == "//") {
      at = std::min(text.find('\n', at), text.size());
    } else if (c == '{' || c == '}') {
      out.push_back({std::string(1, c)});
      ++at;
    } else if (c == '"') {
      token t{"", true};
      for (++at;; ++at) {
        if (at >= text.size()) return std::nullopt;
        if (text[at] == '"') break;
        if (text[at] == '\\' && at + 1 < text.size()) {
          char e = text[++at];
          if (e >= '0' && e <= '7') {  // \ooo, as cdrdao writes a byte outside ASCII
            int v = 0;
            for (int n = 0; n < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7'; ++n)
              v = v * 8 + (text[at++] - '0');
            --at;
            t.text += static_cast<char>(v & 0xff);
            continue;
          }
          t.text += e;
          continue;
        }
        t.text += text[at];
      }
      ++at;
      out.push_back(std::move(t));
    } else {
      size_t stop = std::min(text.find_first_of(" \t\r\n{}\"", at), text.size());
      out.push_back({std::string(text.substr(at, stop - at))});
      at = stop;
    }
  }
  return out;
}

// A length or position: a time "mm:ss:ff" in sectors of `sector` bytes,
// or a plain number of `unit` bytes (samples of 4 bytes for FILE, bytes
// for DATAFILE).  Nullopt for anything else.  At most 12 digits, so a
// number stays below 2^40 and the product cannot overflow.
std::optional<uint64_t> position_bytes(std::string_view text, uint32_t sector, uint64_t unit) {
  uint64_t frames;
  if (text.find(':') != std::string_view::npos)
    return parse_msf(text, &frames) ? std::optional(frames * sector) : std::nullopt;
  if (text.empty() || text.size() > 12) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n * unit;
}

// Walks the tokens statement by statement.  Only the first data track's
// statements are taken apart; every other track is only counted, and a
// CD_TEXT block is skipped to its closing brace.
class toc_parser {
 public:
  toc_parser(const std::vector<token>& t, sheet_track* data) : t_(t), data_(data) {}

  bool run(std::string* why) {
    while (at_ < t_.size()) {
      std::string key = folded(t_[at_].text);
      if (t_[at_].quoted) {
        ++at_;
      } else if (key == "{") {
        if (!skip_block(why)) return false;
      } else if (key == "track") {
        if (!track(why)) return false;
      } else if (in_data_ && (key == "datafile" || key == "file" || key == "audiofile")) {
        if (!file(key == "datafile", why)) return false;
      } else if (in_data_ && (key == "zero" || key == "silence")) {
        if (!zero(why)) return false;
      } else if (in_data_ && key == "pregap") {
        if (!pregap(why)) return false;
      } else if (in_data_ && key == "start") {
        start();
      } else if (in_data_ && key == "fifo") {
        return fail("the data track is read from a FIFO", why);
      } else {
        ++at_;
      }
    }
    if (!data_found_) return fail("the TOC names no data track", why);
    return !in_data_ || finish_data(why);
  }

 private:
  bool fail(const std::string& what, std::string* why) {
    *why = what;
    return false;
  }

  const std::string* next() { return at_ + 1 < t_.size() ? &t_[at_ + 1].text : nullptr; }

  bool skip_block(std::string* why) {
    size_t depth = 0;
    for (; at_ < t_.size(); ++at_) {
      if (t_[at_].quoted) continue;
      if (t_[at_].text == "{") ++depth;
      if (t_[at_].text == "}" && --depth == 0) {
        ++at_;
        return true;
      }
    }
    return fail("a CD_TEXT block of the TOC is left open", why);
  }

  bool track(std::string* why) {
    if (++tracks_ > max_tracks) return fail("the TOC has more than 99 tracks", why);
    if (in_data_ && !finish_data(why)) return false;
    in_data_ = false;
    const std::string* mode = next();
    if (!mode) return fail("a TRACK of the TOC has no mode", why);
    const track_mode* m = find_track_mode(sheet_kind::toc, *mode);
    if (!m) return fail("unknown track mode " + *mode, why);
    at_ += 2;
    uint32_t sub = 0;
    if (at_ < t_.size() && !t_[at_].quoted) {
      std::string s = folded(t_[at_].text);
      if (s == "rw" || s == "rw_raw") sub = 96, ++at_;
    }
    if (m->data && !data_found_) {
      data_found_ = in_data_ = true;
      data_->number = tracks_;
      data_->layout = {m->sector + sub, m->data_at, 0, UINT64_MAX};
    }
    return true;
  }

  // DATAFILE "name" [#offset] [length], FILE "name" [#offset] start [length]:
  // the first of the data track is where its blocks come from.
  bool file(bool datafile, std::string* why) {
    ++at_;
    if (at_ >= t_.size() || !t_[at_].quoted || t_[at_].text.empty() ||
        t_[at_].text.find('\0') != std::string::npos)
      return fail("a file statement of the TOC names no file", why);
    if (!data_->file.empty()) {  // a second file of the track: block 0 lies in the first
      ++at_;
      return true;
    }
    data_->file = t_[at_++].text;
    uint32_t sector = data_->layout.sector;
    uint64_t base = 0;
    if (at_ < t_.size() && !t_[at_].quoted && t_[at_].text.starts_with("#")) {
      auto off = position_bytes(std::string_view(t_[at_].text).substr(1), 1, 1);
      if (!off) return fail("a bad #offset in the TOC", why);
      base = *off;
      ++at_;
    }
    if (!datafile) {
      auto s = at_ < t_.size() ? position_bytes(t_[at_].text, sector, 4) : std::nullopt;
      if (!s) return fail("FILE in the TOC needs a start", why);
      base += *s;
      ++at_;
    }
    file_base_ = base;
    if (at_ < t_.size() && !t_[at_].quoted) {
      if (auto len = position_bytes(t_[at_].text, sector, datafile ? 1 : 4)) {
        length_ = *len;
        ++at_;
      }
    }
    return true;
  }

  bool zero(std::string* why) {
    ++at_;
    if (at_ < t_.size() && find_zero_mode()) ++at_;
    auto len =
        at_ < t_.size() ? position_bytes(t_[at_].text, data_->layout.sector, 4) : std::nullopt;
    if (!len) return fail("ZERO in the TOC needs a length", why);
    ++at_;
    if (data_->file.empty()) silence_ += *len / data_->layout.sector;
    return true;
  }

  bool find_zero_mode() const {
    return find_track_mode(sheet_kind::toc, t_[at_].text) != nullptr;
  }

  bool pregap(std::string* why) {
    uint64_t frames;
    if (!next() || !parse_msf(*next(), &frames)) return fail("PREGAP in the TOC needs a time", why);
    at_ += 2;
    silence_ += frames;
    start_ = frames;
    return true;
  }

  // START alone marks the track's first sector; with a time, that many in.
  void start() {
    ++at_;
    uint64_t frames = 0;
    if (at_ < t_.size() && parse_msf(t_[at_].text, &frames)) ++at_;
    start_ = frames;
  }

  // The data track's block 0 is `start_` sectors into the track, of which
  // the first `silence_` are no part of the file.
  bool finish_data(std::string* why) {
    if (data_->file.empty()) return fail("the TOC's data track names no file", why);
    if (start_ < silence_) return fail("the TOC's data track begins in silence", why);
    track_layout& t = data_->layout;
    t.start = file_base_ + (start_ - silence_) * t.sector;
    if (length_) t.end = file_base_ + *length_;
    in_data_ = false;
    return true;
  }

  const std::vector<token>& t_;
  sheet_track* data_;
  size_t at_ = 0;
  unsigned tracks_ = 0;
  bool data_found_ = false, in_data_ = false;
  uint64_t file_base_ = 0;  // the byte of the file where the track's data begins
  uint64_t silence_ = 0;    // sectors of the track before it, not in the file
  uint64_t start_ = 0;      // sectors of the track before block 0
  std::optional<uint64_t> length_;
};

}  // namespace

bool parse_toc(std::string_view text, sheet_track* data, std::string* why) {
  *data = {};
  if (text.size() > max_sheet_size) {
    *why = "the TOC is larger than 64 KiB";
    return false;
  }
  std::optional<std::vector<token>> t = tokens(text);
  if (!t) {
    *why = "a string of the TOC is left open";
    return false;
  }
  return toc_parser(*t, data).run(why);
}
