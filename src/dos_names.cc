// SPDX-License-Identifier: GPL-3.0-or-later
// DOS listing names for a whole disc.
#include "dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>

#include "flat_table.h"
#include "platform/dos_rules.h"

namespace {

// ASCII letters in upper case, as DOS shows every name.
std::string upper(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// The last component of a path below the root: the directory's own name.
std::string_view own_name(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A given name as a table key: at most 12 bytes (8.3), the rest zero.
using name_key = std::array<char, 12>;

name_key key_of(std::string_view name) {
  name_key key{};
  name.copy(key.data(), std::min(name.size(), key.size()));
  return key;
}

// The names given so far (upper case), and for each first part of a short
// name and count of digits the next number to try, so that naming a disc
// of many directories of one name costs one step a directory, not one per
// name already given.  The count of digits is part of the key because a
// short name's first part shrinks as its number grows: "ABCDE" is the
// first part of ABCDE~1 and of ABCDE~10 alike, from different names.
// Both are flat tables: a disc may have as many names as directories.
class name_pool {
 public:
  explicit name_pool(size_t width) : width_(width) {}

  bool taken(std::string_view name) { return given_.find(key_of(name)) != nullptr; }
  void give(std::string_view name) { given_.insert(key_of(name)); }

  // The short name of `name` with the lowest number not given yet; empty
  // when none is left.
  std::string next_short(std::string_view name) {
    for (unsigned long first = 1, digits = 1; digits < width_; first *= 10, ++digits) {
      std::string start = short_name(name, first, width_);
      std::string stem = start.substr(0, start.rfind('~'));
      stem_key key{};  // the first part (at most 6 bytes), then the count of digits
      stem.copy(key.data(), key.size() - 1);
      key.back() = static_cast<char>(digits);
      uint32_t& n = next_[key];
      if (n < first) n = static_cast<uint32_t>(first);
      for (; n < first * 10; ++n) {
        std::string candidate = stem + '~' + std::to_string(n);
        if (!taken(candidate)) {
          ++n;
          give(candidate);
          return candidate;
        }
      }
    }
    return {};
  }

 private:
  using stem_key = std::array<char, 8>;
  size_t width_;  // of every short name, at most 8
  flat_table<name_key, bool> given_;
  flat_table<stem_key, uint32_t> next_;
};

// For each path, whether no other has its own name, ignoring case: the
// paths sorted by own name, each run of one name counted.
std::vector<bool> sole_names(const std::vector<std::string_view>& paths) {
  std::vector<uint32_t> by_own(paths.size());
  std::iota(by_own.begin(), by_own.end(), uint32_t{0});
  auto own = [&](uint32_t i) { return own_name(paths[i]); };
  std::sort(by_own.begin(), by_own.end(),
            [&](uint32_t a, uint32_t b) { return name_less(own(a), own(b)); });
  std::vector<bool> sole(paths.size());
  for (size_t at = 0; at < by_own.size();) {
    size_t end = at + 1;
    while (end < by_own.size() && folded_equal(own(by_own[at]), own(by_own[end]))) ++end;
    if (end == at + 1) sole[by_own[at]] = true;
    at = end;
  }
  return sole;
}

}  // namespace

bool name_less(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(folded_char(a[i]));
    auto y = static_cast<unsigned char>(folded_char(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Paths alike name by name but not byte by byte ("A/" and "A", which no
// walk makes) are ordered by their bytes, so that the order stays total.
bool path_less(std::string_view a, std::string_view b) {
  const std::string_view whole_a = a, whole_b = b;
  while (!a.empty() && !b.empty()) {
    size_t x = std::min(a.find('/'), a.size()), y = std::min(b.find('/'), b.size());
    std::string_view na = a.substr(0, x), nb = b.substr(0, y);
    if (na != nb) return name_less(na, nb);
    a.remove_prefix(std::min(x + 1, a.size()));
    b.remove_prefix(std::min(y + 1, b.size()));
  }
  if (a.empty() != b.empty()) return a.empty();
  return whole_a < whole_b;
}

// Behind a lead without a dot the name has the room its 8 characters
// leave; behind one with a dot it must fit in what its extension leaves.
size_t dos_name_room(std::string_view lead) {
  if (lead.empty()) return 8;
  std::string probe = std::string(lead) + "~1";
  if (!is_dos_name(probe)) return 0;
  size_t dot = lead.find('.');
  return dot == std::string_view::npos ? 8 - lead.size() : 3 - (lead.size() - dot - 1);
}

std::string short_name(std::string_view name, unsigned long n, size_t width) {
  std::string number = "~" + std::to_string(n);
  if (number.size() > width) return {};
  std::string out = upper(name.substr(0, width - number.size()));
  for (char& c : out)
    if (c == '.' || !is_dos_name(std::string_view(&c, 1))) c = '_';  // one character: its own test
  return out + number;
}

// The directories are taken in path_less() order, so that numbers do not
// depend on the order of the walk.  Own names are given first, so that a
// directory named UTILS~1 on the disc keeps that name.
std::vector<std::string> dos_names(const std::vector<std::string_view>& paths, std::string_view lead) {
  std::vector<std::string> names(paths.size());
  size_t room = dos_name_room(lead);
  if (room == 0) return names;
  std::vector<uint32_t> order(paths.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  // A walk with -r gives its paths in this order already: checked in one
  // pass, not sorted again.
  auto less = [&](uint32_t a, uint32_t b) { return path_less(paths[a], paths[b]); };
  if (!std::is_sorted(order.begin(), order.end(), less)) std::sort(order.begin(), order.end(), less);
  std::vector<bool> sole = sole_names(paths);

  name_pool pool(room);
  const std::string lead_text(lead);
  for (size_t i : order) {
    std::string_view own = own_name(paths[i]);
    if (sole[i] && !own.empty() && is_dos_name(lead_text + std::string(own))) {
      names[i] = upper(own);
      pool.give(names[i]);
    }
  }
  for (size_t i : order)
    if (names[i].empty()) names[i] = pool.next_short(own_name(paths[i]));
  return names;
}
