// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/enigma_tag.h"

#include <string_view>
#include <vector>

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_upper(c) || is_lower(c) || is_digit(c); }

char lower(char c) { return is_upper(c) ? static_cast<char>(c + 32) : c; }

// True when `name` (as a whole, any case) is a DOS device, alone or with
// an extension.
bool is_device(std::string_view name) {
  std::string base;
  for (char c : name.substr(0, name.find('.'))) base += lower(c);
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
         is_digit(base[3]);
}

// The title as a file name may hold it.
std::string fit_for_file_name(std::string_view title) {
  std::string out;
  for (char c : title) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || (u >= 0x80 && u <= 0x9f)) continue;
    if (std::string_view("/?<>\\:*|\"").find(c) != std::string_view::npos) continue;
    out += c;
  }
  if (out.find_first_not_of('.') == std::string::npos) out.clear();
  if (is_device(out)) out.clear();
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  if (out.size() > 255) out.resize(255);
  return out;
}

// An ordinal at `at` of `run` (the digits from `at` to `digits_end`):
// its end, or 0 for none.  The two letters after the digits say the
// ordinal of the last digit (1st, 2nd, 3rd, and th for any other), all in
// one case; the letter after them, if any, is of the other case.
size_t ordinal_end(std::string_view run, size_t digits_end) {
  if (digits_end + 2 > run.size()) return 0;
  char digit = run[digits_end - 1];
  std::string suffix = digit == '1' ? "st" : digit == '2' ? "nd" : digit == '3' ? "rd" : "th";
  std::string_view got = run.substr(digits_end, 2);
  bool low = got == suffix;
  bool up = got.size() == 2 && lower(got[0]) == suffix[0] && lower(got[1]) == suffix[1] &&
            is_upper(got[0]) && is_upper(got[1]);
  if (!low && !up) return 0;
  size_t end = digits_end + 2;
  if (end == run.size()) return end;
  char next = run[end];
  if (low && is_upper(next)) return end;
  if (up && is_lower(next)) return end;
  return 0;
}

// The end of the word of letters starting at `at` in `run`.
size_t letters_end(std::string_view run, size_t at) {
  size_t n = run.size();
  // An optional capital, then lower case up to a capital or the run's end.
  size_t p = at + (is_upper(run[at]) ? 1 : 0);
  size_t q = p;
  while (q < n && is_lower(run[q])) ++q;
  if (q > p && (q == n || is_upper(run[q]))) return q;
  // Capitals up to the run's end, or up to the capital that a lower-case
  // letter follows.
  if (is_upper(run[at])) {
    size_t u = at;
    while (u < n && is_upper(run[u])) ++u;
    for (size_t k = u; k > at; --k)
      if (k == n || (k + 1 < n && is_upper(run[k]) && is_lower(run[k + 1]))) return k;
  }
  // Otherwise a capital and lower case up to a digit, or capitals alone.
  if (q > p) return q;
  size_t u = at;
  while (u < n && is_upper(run[u])) ++u;
  return u;
}

void run_words(std::string_view run, std::vector<std::string>* words) {
  for (size_t at = 0; at < run.size();) {
    size_t end;
    if (is_digit(run[at])) {
      size_t d = at;
      while (d < run.size() && is_digit(run[d])) ++d;
      size_t ord = ordinal_end(run, d);
      end = ord ? ord : d;
    } else {
      end = letters_end(run, at);
    }
    words->emplace_back(run.substr(at, end - at));
    at = end;
  }
}

}  // namespace

std::string enigma_tag(std::string_view title) {
  std::string name = fit_for_file_name(title);
  std::string plain;
  for (char c : name)
    if (c != '\'') plain += c;
  std::vector<std::string> words;
  for (size_t at = 0; at < plain.size();) {
    if (!is_alnum(plain[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < plain.size() && is_alnum(plain[end])) ++end;
    run_words(std::string_view(plain).substr(at, end - at), &words);
    at = end;
  }
  std::string tag;
  for (const std::string& w : words) {
    if (!tag.empty()) tag += '_';
    for (char c : w) tag += lower(c);
  }
  return tag;
}
