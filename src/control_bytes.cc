// SPDX-License-Identifier: GPL-3.0-or-later
#include "control_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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
constexpr size_t step = 16;

// Each of the 16 bytes at `at` all ones when it is a control character.
__m128i controls16(const char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  return _mm_or_si128(low, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f)));
}

// The same as control_in8() for the 16 bytes at `at`, and for the 32.
bool control_in_step(const char* at) { return _mm_movemask_epi8(controls16(at)) != 0; }
bool control_in32(const char* at) {
  return _mm_movemask_epi8(_mm_or_si128(controls16(at), controls16(at + 16))) != 0;
}
#else
constexpr size_t step = 8;
bool control_in_step(const char* at) { return control_in8(at); }
#endif

}  // namespace

// Every entry's name and description are asked, so a step compares many
// bytes at once: the last step takes the last bytes, overlapping the one
// before; a text of 8 to 16 bytes, as most names are, takes two
// overlapping words, and a shorter one is looked at byte by byte.
bool has_control(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  if (n < step) {
    if (n >= 8) return control_in8(p) || control_in8(p + n - 8);
    for (char c : text)
      if (is_control(c)) return true;
    return false;
  }
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 * step < n; i += 2 * step)  // a description: two steps at once
    if (control_in32(p + i)) return true;
#endif
  for (; i + step < n; i += step)
    if (control_in_step(p + i)) return true;
  return control_in_step(p + n - step);
}
