// SPDX-License-Identifier: GPL-3.0-or-later
// Cue sheets: the text that says which files hold a disc's tracks, in
// which sector format, from which position.  Only the first data track is
// wanted; the rest of the sheet is checked as far as it bears on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/track_layout.h"

// A cue sheet or cdrdao TOC is a few lines of text: a larger file is none.
constexpr size_t max_sheet_size = 64 * 1024;

// A disc holds at most 99 tracks.
constexpr unsigned max_tracks = 99;

struct parsed_cue {
  std::vector<std::string> files;  // every FILE it names, in order
  sheet_track data;                // its first MODE1 or MODE2 track
};

// Parses the cue sheet `text`: FILE names quoted (spaces allowed) or bare,
// keywords and modes in any case, lines ending in LF, CR LF or CR alone.
// The data track is the first MODE1/2048, MODE1/2352, MODE2/2336 or
// MODE2/2352 track, wherever it stands; it starts at its INDEX 01 and ends
// where the next track of its file begins, or at the file's end.  False
// with `why` set ("line 3: ...") for a sheet that holds no such track, or
// more than 99 tracks, or a number out of range, or index times that run
// backwards in a file.  CDTEXTFILE and the other lines about the disc's
// text and audio are passed over.
bool parse_cue(std::string_view text, parsed_cue* sheet, std::string* why);

// Parses a time "mm:ss:ff" (ff counts 1/75 s frames, the sectors of a
// disc) into frames; false unless it has that form with seconds below 60,
// frames below 75 and at most 9999 minutes.
bool parse_msf(std::string_view msf, uint64_t* frames);
