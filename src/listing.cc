// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <string>

#include "listing_form.h"

namespace {

// A byte a terminal takes for a command rather than a character.
bool is_control(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

// `text` as a listing may carry it: itself, or, when it holds a control
// character, a copy in `clean` with each of them a blank.  Only such text
// is copied.
std::string_view as_text(std::string_view text, std::string* clean) {
  size_t first = 0;
  while (first < text.size() && !is_control(text[first])) ++first;
  if (first == text.size()) return text;
  clean->assign(text);
  for (size_t i = first; i < clean->size(); ++i)
    if (is_control((*clean)[i])) (*clean)[i] = ' ';
  return *clean;
}

// True when the form takes `name` (and, for a file the directory holds,
// the rest of its entry `file`); otherwise the name is noted instead.
bool form_takes(listing_out& out, std::string_view name, const file_line* file = nullptr) {
  std::string_view why = out.form->refusal(name);
  if (why.empty() && file) why = out.form->entry_refusal(*file);
  if (why.empty()) {
    std::string_view warn = out.warning.empty() ? out.form->lookup_warning(name) : std::string_view();
    if (!warn.empty()) out.warning = std::string(out.dir) + std::string(name) + ": " + std::string(warn);
    return true;
  }
  if (out.refused++ < max_notes)
    out.notes.push_back("zentraf: " + std::string(out.dir) + std::string(name) + ": not listed: " +
                        std::string(why) + "\n");
  return false;
}

}  // namespace

size_t desc_keep(const listing_out& out) { return out.form->desc_keep(out.rows); }

void write_header(listing_out& out) { out.form->header(out); }

void write_entry(listing_out& out, const file_line& file, std::string_view desc) {
  if (!form_takes(out, file.name, &file)) return;
  std::string clean_name, clean_desc;
  file_line shown{as_text(file.name, &clean_name), file.size, file.fdate};
  out.form->entry(out, shown, as_text(desc, &clean_desc));
  ++out.entries;
}

void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc) {
  if (!form_takes(out, name)) return;
  std::string clean_name, clean_desc;
  out.form->offline_entry(out, as_text(name, &clean_name), as_text(desc, &clean_desc));
  ++out.entries;
  ++out.offline;
}

void write_end(listing_out& out) { out.form->end(out); }
