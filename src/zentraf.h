// SPDX-License-Identifier: GPL-3.0-or-later
// The run: the command line and the walk over the CD-ROM, each directory's
// list handed to its reader (files_bbs.h) and its listing written
// (listing.h).
#pragma once

// The whole run; returns the exit status (0, 0 after --help or --version,
// 1 after the usage text, 2 when the job was left undone or the help could
// not be written).
int zentraf_main(int argc, char** argv);

// Reads the description column: `auto` (desc_col_auto, list_dialect.h),
// or a whole number from 0 to 32767 after optional white space and one
// sign, with nothing after its digits.  False for anything else, such as a path given in the
// column's place, which would otherwise count as 0.
bool parse_desc_col(const char* arg, int* desc_col);
