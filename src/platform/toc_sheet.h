// SPDX-License-Identifier: GPL-3.0-or-later
// cdrdao TOC files: the text that describes a disc track by track, each
// track's data taken from a file at a byte offset.  Only the first data
// track is wanted.
#pragma once

#include <string>
#include <string_view>

#include "platform/track_layout.h"

// Parses the TOC `text` and finds its first data track: MODE1, MODE1_RAW,
// MODE2, MODE2_FORM1, MODE2_FORM_MIX or MODE2_RAW, with RW or RW_RAW
// subchannel bytes after each sector or without.  Its file is the first
// DATAFILE or FILE of the track, with its "#offset" and start; block 0 is
// at its START (or after its PREGAP), and the track ends after the length
// the statement gives, or at the file's end.  Comments (//), CD_TEXT
// blocks and quoted strings with their escapes are read as cdrdao writes
// them.  False with `why` set for text larger than 64 KiB, more than 99
// tracks, a number out of range, a data track whose block 0 lies in
// silence or that names no file, or no data track at all.
bool parse_toc(std::string_view text, sheet_track* data, std::string* why);
