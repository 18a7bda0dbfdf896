// SPDX-License-Identifier: GPL-3.0-or-later
// The dialects lists are written in: where an entry line's description
// begins (one column for the whole list, or found from the list's own
// lines), headings drawn at the margin, and a byte-order mark in front.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "platform/dos_text.h"

// The description column `auto`: each list's column is found from that
// list's own lines.
constexpr int desc_col_auto = -1;

// The name field of a FILES.BBS line: its first 12 characters, an 8.3 name.
constexpr size_t list_name_width = 12;

// How the entry lines of one list lay out their description.
enum class list_kind {
  column,     // from `desc_col` on, whatever stands there
  plain,      // name, blanks or a tab, description
  size_date,  // name, size, date (MM-DD-YY), description
  counter,    // name, a download counter such as "[0]", description
};

struct list_layout {
  list_kind kind = list_kind::column;
  // The description column: the one given, or, for a layout found, the
  // column most of its entry lines start their description at (npos when
  // no column holds most of them).  Only the column kind cuts by it.
  size_t desc_col = 0;
};

// Where the description of an entry line begins under `layout`: the line
// from there on.  Outside the column kind, blanks in front are passed over,
// and a line that lacks the size and date or the counter its layout leads
// with is read as a plain one.
std::string_view desc_text(std::string_view line, const list_layout& layout);

// How a column given for a whole list fits its entry lines: of the lines
// of the kind most of them follow, how many have their description start
// before the column (so that the column cuts into it), and the column the
// layout found reads them from (npos when no column holds most of them).
struct column_fit {
  size_t cut = 0;
  size_t lines = 0;
  size_t found_col = std::string_view::npos;
};

// Counts the entry lines of one list, line by line, to tell its layout.
// Holds counts only, nothing of the lines.
class layout_finder {
 public:
  // Each line of the list, without its line feed, indented ones too.
  void add_line(std::string_view line);
  // add_line() for a line whose name field, its first `name_end` bytes up
  // to a blank or a NUL, the caller has already found to be a DOS name,
  // and a heading (is_heading()) or not.
  void add_named(std::string_view line, size_t name_end, bool heading);
  // The kind most entry lines follow (plain when none), and its column.
  list_layout layout() const;
  // How the column `col` fits the lines added so far.
  column_fit fit(size_t col) const;

 private:
  // Start columns of the descriptions of each kind; a column past the
  // last slot counts in it.
  static constexpr size_t cols = 256;
  struct tally {
    size_t lines = 0;
    std::array<size_t, cols> at{};
  };
  size_t entries_ = 0;  // entry lines with text after the name
  tally plain_, size_date_, counter_;
};

// True for a name field with no ASCII letter or digit in it, as headings
// and drawn lines are ("--------", "~~~~", box-drawing characters): no
// entry unless the directory holds a file of that name.
bool is_heading(std::string_view name);

// The lines of a list, the UTF-8 byte-order mark at its start passed over,
// in CP437.  hold() reads its first lines ahead, to tell from them the
// list's character set and its layout; next() then hands those lines out
// before it reads on.  guess_from() tells the set alone, holding nothing
// while the lines are ASCII, which every set reads alike.
class list_lines {
 public:
  // `max`: the most bytes kept of a line (text_in::read_line).
  list_lines(text_in& in, size_t max) : in_(in), max_(max) {}

  // Reads ahead at most `hold_bytes` of lines, or the whole list if it is
  // shorter.
  void hold(size_t hold_bytes);
  // True when the lines held are UTF-8 with a character past ASCII, or
  // valid UTF-8 behind a byte-order mark.
  bool held_utf8() const { return guess_.is_utf8() || (bom_ && guess_.valid()); }
  // From here on every line, the held ones too, comes out in CP437 from
  // the set `from` (cp437_converter).
  void convert_from(charset from, bool keep_invalid) {
    convert_ = cp437_converter(from, keep_invalid);
    from_ = from;
  }
  // Guesses the set from the first `hold_bytes` of lines as hold() and
  // held_utf8() would, the lines coming out in it with the bytes it is
  // not sure of kept.  Lines are held only from the first one past ASCII
  // (or behind a byte-order mark) to the end of those bytes; until then
  // each comes out as it is, as it would in either set.
  void guess_from(size_t hold_bytes);
  // The set the lines come out of: CP437 while a guess has seen ASCII
  // alone.
  charset from() const { return from_; }
  // The layout the lines held show, as they come out.
  list_layout held_layout();

  // The next line, without its line feed; false at the end of the list.
  // It stays valid until the next call.
  bool next(std::string_view* line);
  // The bytes of the list that the first `chars` characters of the line
  // next() gave last come from: a name as the disc may spell it.
  std::string_view source_of(size_t chars) const { return convert_.source_of(raw_, chars); }

 private:
  bool read(std::string_view* line);
  void hold_rest();
  void take_for_guess();

  text_in& in_;
  size_t max_;
  bool first_ = true;
  bool bom_ = false;
  utf8_guess guess_;              // of the lines held
  cp437_converter convert_{charset::cp437};
  charset from_ = charset::cp437;
  bool guessing_ = false;     // guess_from() has not decided yet
  size_t hold_bytes_ = 0;     // of lines that decide it
  size_t used_ = 0;           // of those, read so far
  std::string_view raw_;          // the line next() gave last, as the list holds it
  std::string held_;              // lines read ahead, end to end
  std::vector<size_t> held_end_;  // where each of them ends in held_
  size_t next_held_ = 0;
};
