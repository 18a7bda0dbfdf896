// SPDX-License-Identifier: GPL-3.0-or-later
// Where the descriptions of a directory come from: the first list file it
// holds of those the command line names, read by the reader of its kind,
// or, when it holds none, a listing of every file in it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "list_formats.h"
#include "charset.h"
#include "listing.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "platform/failure.h"

// What the command line asks of the lists.
struct list_choice {
  std::vector<std::string> names = {"FILES.BBS"};  // in order of preference
  bool diz = false;        // an empty description comes from the archive
  bool all_files = false;  // a directory without a list lists all its files
  charset chars = charset::guess;  // the set the lists are written in
};

// The list names of a comma-separated argument, each matched later
// ignoring case.  False for an empty name or one that is no plain file
// name (a "/", a wildcard, a control character).
bool parse_list_names(const char* arg, std::vector<std::string>* names);

// True when the directory `dir_path` (ending in "/") holds an entry of
// any kind named as one of the lists, or, with all_files, a file that a
// listing of all its files shows: with -r, whether it gets a listing.
// With `by_name` a list's name is taken on the directory's word, unstat'ed:
// a list it cannot reach still counts.
bool dir_holds_list(search_context& search, const std::string& dir_path, const list_choice& lists,
                    bool by_name = false);

// A directory's list, open; `path` is the list a message names.
struct dir_list {
  std::unique_ptr<text_in> in;
  std::string path;
  const list_format* format = nullptr;  // how it is read, when open
  failure why;  // when `in` is null
};

// Opens the first of `names` that the directory `dir_path` (ending in "/")
// holds, with the stream buffers `spare`.  When it cannot, `in` is null
// and `why` says why: kind absent when it holds none of them (`path` names
// the first), damaged for a damaged directory of an image, another for a
// list that is there but does not open (`path` names it).
dir_list open_dir_list(search_context& search, const std::string& dir_path,
                       const std::vector<std::string>& names, text_buffers* spare);

// Reads the list into entries of `out` with the reader its name calls
// for (list_formats.h), a FILES.BBS with the description from `desc_col`,
// its text in the set `chars`.
void convert_list(search_context& search, dir_list& list, listing_out& out,
                  const std::string& dir_path, int desc_col, bool diz, charset chars = charset::guess);

// The files of `dir_path` a listing of them all shows, in the order of
// their names ignoring case: no directory, no hidden or system file, no
// file named as one of the lists or as a list of a kind read
// (FILES.BBS, DESCRIPT.ION, 00_INDEX.TXT, 00-INDEX.TXT).  False, the
// reason in `why`, when the directory cannot be searched.
bool find_all_files(search_context& search, const std::string& dir_path,
                    const std::vector<std::string>& lists, std::vector<ffblk>* files, failure* why);

// Their entries, with empty descriptions or, with `diz`, their archives'.
void convert_all_files(search_context& search, listing_out& out, const std::string& dir_path,
                       const std::vector<ffblk>& files, bool diz);
