// SPDX-License-Identifier: GPL-3.0-or-later
// The file of areas: one line for each listing a run writes, with the
// directory's path on the disc and its title, from which a script makes
// the board's file-area setup.  And the titles themselves, which a disc
// gives its directories in the root's DIRS.TXT or in a parent's list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_find.h"
#include "platform/failure.h"

// What the areas file says of one listing written.
struct area {
  std::string listing;  // its path as written: the prefix and the name
  std::string rel;      // the directory below the root as the volume spells it, "/" between names
  std::string title;    // as dir_titles() gives it; "" for none
  size_t entries = 0;
  size_t offline = 0;   // of the entries, those the disc lacks
};

// A title is cut to this many bytes: a board shows far fewer, and a list
// must not decide how much a run holds for each directory.
constexpr size_t max_title = 128;

// Each source of titles is read up to this many bytes.
constexpr size_t max_title_source = size_t{1} << 20;

// The titles the disc gives the directories `names` of the directory
// `dir_path` (a path ending in "/"), in their order, "" for one it gives
// none: the first line naming it (ignoring case) of, in turn, the root's
// DIRS.TXT (when `is_root`), the directory's FILES.BBS, 00_INDEX.TXT and
// 00-INDEX.TXT, and the other `lists` the run reads.  A list's line that
// names a subdirectory is no entry of its listing; this is where its text
// goes.  A source that cannot be read gives what it gave before it failed:
// a title is a comfort, and the listings matter more.  The sources are
// opened through the run's `search`.
std::vector<std::string> dir_titles(search_context& search, const std::string& dir_path,
                                    const std::vector<std::string>& names, bool is_root,
                                    const std::vector<std::string>& lists = {});

// If `line` names a directory with a title, `NAME  <DIR>  title` or
// `NAME  title` with the name at the margin, sets `name` to the name and
// `title` to the title: runs of blanks (a control character counts as one)
// collapsed to one space, none at either end, cut to max_title bytes.
bool title_line(std::string_view line, std::string_view* name, std::string* title);

// The whole areas file: a header line naming the fields, then a line per
// area, its fields parted by tabs and each line ended by a line feed (it
// is read on this machine): the listing's path, the directory's path in
// DOS form from the root (\CPM\UTILS), its path below the root as the
// volume spells it (cpm/utils), its title or, for none, that path again,
// and the counts of entries and of off-line entries.  A tab or a control
// character in a field is written as a space, so that every line keeps
// its six fields.
std::string areas_text(const std::vector<area>& areas);

// The DOS form of a path below the root: "\" in front and between the
// names, ASCII letters in upper case (cpm/utils gives \CPM\UTILS).
std::string dos_path(std::string_view rel);

// Appends the line of `a` to `text`, as areas_text() writes it: a run
// keeps the file's text, not an area for each of thousands of listings.
void append_area(std::string* text, const area& a);

// How writing the areas file went.
enum class areas_written { ok, not_created, not_written };

// Replaces the file `path` with `text` (areas_text(), or its header and
// append_area()'s lines), whole or not at all; when it could not, the
// reason is in `why`.
areas_written write_areas_file(const std::string& path, std::string_view text, failure* why);
