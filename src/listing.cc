// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <string>

#include "control_bytes.h"
#include "listing_form.h"

namespace {

// `text` with each control character a blank, in `clean`.
std::string_view cleaned(std::string_view text, std::string* clean) {
  clean->assign(text);
  for (char& c : *clean)
    if (is_control(c)) c = ' ';
  return *clean;
}

const listing_form& form_of(const listing_out& out) {
  return out.form ? *out.form : default_listing_form();
}

// Notes that the form refused `name`, and why.
[[gnu::noinline]] void note_refused(listing_out& out, std::string_view name, std::string_view why) {
  if (out.refused++ < max_notes)
    out.notes.push_back("zentraf: " + std::string(out.dir) + std::string(name) + ": not listed: " +
                        std::string(why) + "\n");
}

// Keeps the first name of a listing that the board may not find.
[[gnu::noinline]] void note_lookup(listing_out& out, std::string_view name, std::string_view why) {
  out.lookup_warning = std::string(out.dir) + std::string(name) + ": " + std::string(why);
}

// True when the form takes `name` (and, for a file the directory holds,
// the rest of its entry `file`); otherwise the name is noted instead.
// No form takes a control character in a name: as a blank it would part
// the name in two, and raw it would reach the callers' terminals.
inline bool form_takes(listing_out& out, std::string_view name, const file_line* file = nullptr) {
  if (has_control(name)) {
    note_refused(out, name, "a name holding a control character cannot stand in a listing");
    return false;
  }
  const listing_form& form = form_of(out);
  std::string_view why = form.refusal(name);
  if (why.empty() && file && form.checks_entries()) why = form.entry_refusal(*file);
  if (!why.empty()) {
    note_refused(out, name, why);
    return false;
  }
  if (form.checks_entries() && out.lookup_warning.empty())
    if (std::string_view warn = form.lookup_warning(name); !warn.empty()) note_lookup(out, name, warn);
  return true;
}

}  // namespace

size_t desc_keep(const listing_out& out) { return form_of(out).desc_keep(out.rows); }

void write_header(listing_out& out) { form_of(out).header(out); }

void write_plain_entry(listing_out& out, const file_line& file, std::string_view desc) {
  if (!form_takes(out, file.name, &file)) return;
  form_of(out).entry(out, file, desc);
  ++out.entries;
}

// A description with a control character in it is rare: only then is a
// cleaned copy made.
void write_entry(listing_out& out, const file_line& file, std::string_view desc) {
  if (!has_control(desc)) {
    write_plain_entry(out, file, desc);
    return;
  }
  std::string text;
  write_plain_entry(out, file, cleaned(desc, &text));
}

void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc) {
  if (!form_takes(out, name)) return;
  if (has_control(desc)) {
    std::string text;
    form_of(out).offline_entry(out, name, cleaned(desc, &text));
  } else {
    form_of(out).offline_entry(out, name, desc);
  }
  ++out.entries;
  ++out.offline;
}

void write_end(listing_out& out) { form_of(out).end(out); }
