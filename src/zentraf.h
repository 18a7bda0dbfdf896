// SPDX-License-Identifier: GPL-3.0-or-later
// The run: the command line and the walk over the CD-ROM, each directory's
// list handed to its reader (files_bbs.h) and its listing written
// (listing.h).
#pragma once

// The whole run; returns the exit status (0, 0 after --help or --version,
// 1 after the usage text, 2 when the job was left undone).
int zentraf_main(int argc, char** argv);

// The third argument `auto`: each list's description column is found from
// that list's own lines.
constexpr int desc_col_auto = -1;

// Reads a number as C's atoi would (leading white space, one sign, digits;
// no digits gives 0), or "auto" as desc_col_auto.  False for a number that
// is negative or above 32767.
bool parse_desc_col(const char* arg, int* desc_col);
