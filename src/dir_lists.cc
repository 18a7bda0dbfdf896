// SPDX-License-Identifier: GPL-3.0-or-later
// A directory's list, chosen from the names the command line gives, and
// the listing of all the files of a directory that has none.
#include "dir_lists.h"

#include <algorithm>
#include <string_view>

#include "list_entry.h"
#include "list_formats.h"
#include "platform/dos_rules.h"

namespace {

// Byte order of the names with ASCII case folded; names that differ only
// in case keep the byte order between them, so that every run lists them
// alike.
bool folded_less(const ffblk& a, const ffblk& b) {
  const std::string& x = a.ff_name;
  const std::string& y = b.ff_name;
  auto byte = [](char c) { return static_cast<unsigned char>(folded_char(c)); };
  bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                           [&](char p, char q) { return byte(p) < byte(q); });
  if (less || !folded_equal(x, y)) return less;
  return x < y;
}

// A list of the command line's or of a kind read.
bool is_list_name(std::string_view name, const std::vector<std::string>& lists) {
  auto is = [&](std::string_view list) { return folded_equal(name, list); };
  return std::any_of(lists.begin(), lists.end(), is) || is_known_list(name);
}

}  // namespace

bool parse_list_names(const char* arg, std::vector<std::string>* names) {
  std::vector<std::string> parsed;
  std::string_view rest(arg);
  for (;;) {
    size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    if (!usable_name(name)) return false;
    parsed.emplace_back(name);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  *names = std::move(parsed);
  return true;
}

// An entry of the list's name that is no file still counts, so that
// convert_dir() says why it cannot be read.
bool dir_holds_list(search_context& search, const std::string& dir_path, const list_choice& lists,
                    bool by_name) {
  ffblk found;
  for (const std::string& name : lists.names)
    if (findfirst(search, dir_path + name, &found, FA_DIREC, 0, by_name) == 0) return true;
  if (!lists.all_files) return false;
  for (int done = findfirst(search, dir_path + "*.*", &found, 0); done == 0; done = findnext(&found))
    if (!is_list_name(found.ff_name, lists.names)) return true;
  return false;
}

// A name that is not there passes on to the next; anything else about a
// list that is there, or about the directory, is the answer.
dir_list open_dir_list(search_context& search, const std::string& dir_path,
                       const std::vector<std::string>& names, text_buffers* spare) {
  dir_list list;
  failure first;
  for (const std::string& name : names) {
    list.path = dir_path + name;
    list.in = text_in::open(search, list.path, &list.why, spare);
    if (list.in) {
      list.format = &list_format_for(name);
      return list;
    }
    if (list.why.what() != failure::kind::absent) return list;
    if (!first) first = list.why;
  }
  list.path = dir_path + names.front();
  list.why = first;
  return list;
}

void convert_list(search_context& search, dir_list& list, listing_out& out,
                  const std::string& dir_path, int desc_col, bool diz, charset chars) {
  list.format->read(search, *list.in, out, dir_path, {desc_col, diz, list.path, chars});
}

// The search reports ordinary files alone when asked for no attribute:
// directories, hidden and system files stay out by themselves.
bool find_all_files(search_context& search, const std::string& dir_path,
                    const std::vector<std::string>& lists, std::vector<ffblk>* files, failure* why) {
  ffblk found;
  int done = findfirst(search, dir_path + "*.*", &found, 0);
  for (; done == 0; done = findnext(&found)) {
    if (is_list_name(found.ff_name, lists)) continue;
    ffblk& file = files->emplace_back();
    file.ff_attrib = found.ff_attrib;
    file.ff_ftime = found.ff_ftime;
    file.ff_fdate = found.ff_fdate;
    file.ff_fsize = found.ff_fsize;
    file.ff_name = found.ff_name;
  }
  if (found.ff_failure.what() != failure::kind::no_more) {
    *why = found.ff_failure;
    return false;
  }
  std::sort(files->begin(), files->end(), folded_less);
  return true;
}

void convert_all_files(search_context& search, listing_out& out, const std::string& dir_path,
                       const std::vector<ffblk>& files, bool diz) {
  std::string path;
  for (const ffblk& file : files) {
    if (out.file->failed()) return;
    path = dir_path + file.ff_name;
    write_found_entry(search, out, file, path, "", diz);
  }
}
