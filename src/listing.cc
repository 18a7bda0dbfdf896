// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "listing_form.h"

namespace {

// A byte a terminal takes for a command rather than a character.
bool is_control(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

// True when one of the 8 bytes at `at` is a control character.  A byte
// below 0x20 borrows into its own top bit when 0x20 is taken from it, and
// DEL is the byte that XOR 0x7f makes 0, which borrows the same when 1 is
// taken; a borrow passed on only marks bytes above a true one.
bool control_in8(const char* at) {
  constexpr uint64_t ones = 0x0101010101010101u;
  uint64_t w;
  memcpy(&w, at, 8);
  uint64_t del = w ^ (0x7f * ones);
  return ((((w - 0x20 * ones) & ~w) | ((del - ones) & ~del)) & (0x80 * ones)) != 0;
}

#if defined(__SSE2__)
constexpr size_t control_step = 16;

// The same for the 16 bytes at `at`.
bool control_in_step(const char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  const __m128i del = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f));
  return _mm_movemask_epi8(_mm_or_si128(low, del)) != 0;
}
#else
constexpr size_t control_step = 8;
bool control_in_step(const char* at) { return control_in8(at); }
#endif

// True when `text` holds a control character.  Every entry's name and
// description are asked, so a step compares many bytes at once: the last
// step takes the last bytes, overlapping the one before; a name of 8 to
// 16 bytes takes two overlapping words, and a shorter one is looked at
// byte by byte.
bool has_control(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  if (n < control_step) {
    if (n >= 8) return control_in8(p) || control_in8(p + n - 8);
    for (char c : text)
      if (is_control(c)) return true;
    return false;
  }
  for (size_t i = 0; i + control_step < n; i += control_step)
    if (control_in_step(p + i)) return true;
  return control_in_step(p + n - control_step);
}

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

// A description with a control character in it is rare: only then is a
// cleaned copy made.
void write_entry(listing_out& out, const file_line& file, std::string_view desc) {
  if (!form_takes(out, file.name, &file)) return;
  if (has_control(desc)) {
    std::string text;
    form_of(out).entry(out, file, cleaned(desc, &text));
  } else {
    form_of(out).entry(out, file, desc);
  }
  ++out.entries;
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
