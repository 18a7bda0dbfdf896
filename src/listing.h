// SPDX-License-Identifier: GPL-3.0-or-later
// The writes a reader makes a directory's listing with, each made in the
// listing's form (listing_form.h), the board's DIR form unless the run
// names another.  Every piece goes to the screen first and to the listing
// file second.
#pragma once

#include <cstddef>
#include <string_view>

#include "listing_out.h"

// How much of a description a reader need keep for the rows of `out`:
// what its form can show of them.
size_t desc_keep(const listing_out& out);

// The header lines.
void write_header(listing_out& out);

// An entry: its line, then its description (without its line feed) in the
// rows of the form, each control character of it a blank.  A name the
// form cannot take, or one holding a control character, is not written;
// a note names it instead.
void write_entry(listing_out& out, const file_line& file, std::string_view desc);

// write_entry() of a description its reader has found to hold no control
// character: it is not looked at again.
void write_plain_entry(listing_out& out, const file_line& file, std::string_view desc);

// The entry of a file the directory does not hold, as the board marks
// one: the name as the list writes it.  Refused as write_entry() refuses.
void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc);

// What the form puts after the last entry.
void write_end(listing_out& out);
