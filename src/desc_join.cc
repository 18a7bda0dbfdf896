// SPDX-License-Identifier: GPL-3.0-or-later
#include "desc_join.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view trim_left(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_right(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The board's screen has no tab stops to rely on.
void append_text(std::string* desc, std::string_view text, size_t keep) {
  size_t room = keep > desc->size() ? keep - desc->size() : 0;
  text = text.substr(0, room);
  for (size_t tab; (tab = text.find('\t')) != std::string_view::npos;) {
    desc->append(text.substr(0, tab));
    *desc += ' ';
    text.remove_prefix(tab + 1);
  }
  desc->append(text);
}

namespace {

// True when `text` holds a byte below the line feed, a NUL and a tab among
// them.  Sixteen bytes a step where SSE2 is, else eight; the last step
// takes the last bytes, overlapping the one before, and a text too short
// for one step is looked at byte by byte.
bool has_nul_or_tab(std::string_view text) {
#if defined(__SSE2__)
  constexpr size_t step = 16;
  auto low_at = [&](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v)) != 0;
  };
#else
  constexpr size_t step = 8;
  // A byte below 0x0a borrows into its own top bit when 0x0a is taken.
  auto low_at = [&](size_t at) {
    constexpr uint64_t ones = 0x0101010101010101u;
    uint64_t w;
    memcpy(&w, text.data() + at, 8);
    return ((w - 0x0a * ones) & ~w & (0x80 * ones)) != 0;
  };
#endif
  if (text.size() < step) {
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x0a) return true;
    return false;
  }
  for (size_t at = 0; at + step < text.size(); at += step)
    if (low_at(at)) return true;
  return low_at(text.size() - step);
}

}  // namespace

// Most fields hold neither: they are copied as they stand.
void append_field(std::string* desc, std::string_view text, size_t keep) {
  if (!has_nul_or_tab(text)) {
    desc->append(text.substr(0, keep > desc->size() ? keep - desc->size() : 0));
    return;
  }
  append_text(desc, text.substr(0, text.find('\0')), keep);
}

// One space between the description so far, its trailing spaces dropped,
// and the text.
void join_desc(std::string* desc, std::string_view text, size_t keep) {
  text = trim_right(trim_left(text));
  if (text.empty() || is_rule(text) || desc->size() >= keep) return;
  while (!desc->empty() && desc->back() == ' ') desc->pop_back();
  if (!desc->empty()) *desc += ' ';
  append_text(desc, text, keep);
}
