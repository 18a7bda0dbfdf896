// SPDX-License-Identifier: GPL-3.0-or-later
// The tag ENiGMA gives an area it takes from a FILEBONE.NA: the area's
// title made fit for a file name, then in "snake case" (its words in
// lower case joined by "_"), as its import of areas makes it.  The scan
// that follows names the area by that tag, and two titles with one tag
// would be one area.
#pragma once

#include <string>
#include <string_view>

// The tag of the ASCII title `title`, "" when nothing of it is left (the
// board then passes the area over).
//  - Made fit for a file name: each of / ? < > \ : * | " and each control
//    character dropped; a title of dots alone, or a DOS device name (CON,
//    PRN, AUX, NUL, COM0-9, LPT0-9, with or without an extension) as a
//    whole, is nothing; dots and blanks at its end are dropped.
//  - Apostrophes dropped.
//  - Its words: runs of letters and digits, parted where a lower-case
//    letter meets an upper-case one (fooBar), before the last of a run of
//    capitals that a lower-case letter follows (XMLFile), and where
//    letters meet digits; "1st", "2nd", "3rd", "4th" ... (all lower or all
//    upper case after the digits) are one word with their digits.
std::string enigma_tag(std::string_view title);
