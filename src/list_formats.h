// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of list a directory may hold, each read by its own reader,
// chosen by the list's name.  A new kind is a reader and a row of the
// table in list_formats.cc.
#pragma once

#include <string>
#include <string_view>

#include "charset.h"
#include "listing.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"

// What the command line asks of every reader.
struct list_reading {
  int desc_col;  // the description column, or desc_col_auto (list_dialect.h)
  bool diz;      // an empty description comes from the archive
  std::string_view list_path = {};  // the list, as a warning names it
  charset chars = charset::guess;   // the set the list is written in
};

// A reader: the lines of `in`, the list of the directory `dir_path`
// (ending in "/"), become entries of `out`.
using list_reader = void (*)(search_context& search, text_in& in, listing_out& out,
                             const std::string& dir_path, const list_reading& how);

struct list_format {
  std::string_view name;  // the list's file name, matched ignoring case
  list_reader read;
};

// The format of the list called `name`: the table's row of that name, or,
// for any other, the first row's (FILES.BBS).
const list_format& list_format_for(std::string_view name);

// True when `name` is the name of a row of the table: a list whatever
// the command line says.
bool is_known_list(std::string_view name);
