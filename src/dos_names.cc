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
  bool taken(std::string_view name) { return given_.find(key_of(name)) != nullptr; }
  void give(std::string_view name) { given_.insert(key_of(name)); }

  // The short name of `name` with the lowest number not given yet; empty
  // when none is left.
  std::string next_short(std::string_view name) {
    for (unsigned long first = 1, digits = 1; digits <= 7; first *= 10, ++digits) {
      std::string start = short_name(name, first);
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
  flat_table<name_key, bool> given_;
  flat_table<stem_key, uint32_t> next_;
};

// Byte order of `a` and `b` as lower case, then of the bytes themselves.
bool path_less(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(folded_char(a[i]));
    auto y = static_cast<unsigned char>(folded_char(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// For each directory, whether it is converted and no other converted
// directory has its own name, ignoring case: the converted ones sorted by
// own name, each run of one name counted.
std::vector<bool> sole_converted(const std::vector<named_dir>& dirs) {
  std::vector<uint32_t> conv;
  for (size_t i = 0; i < dirs.size(); ++i)
    if (dirs[i].converted) conv.push_back(static_cast<uint32_t>(i));
  auto own = [&](uint32_t i) { return own_name(dirs[i].path); };
  std::sort(conv.begin(), conv.end(), [&](uint32_t a, uint32_t b) { return path_less(own(a), own(b)); });
  std::vector<bool> sole(dirs.size());
  for (size_t at = 0; at < conv.size();) {
    size_t end = at + 1;
    while (end < conv.size() && folds_alike(own(conv[at]), own(conv[end]))) ++end;
    if (end == at + 1) sole[conv[at]] = true;
    at = end;
  }
  return sole;
}

}  // namespace

std::string short_name(std::string_view name, unsigned long n) {
  std::string number = "~" + std::to_string(n);
  if (number.size() > 8) return {};
  std::string out = upper(name.substr(0, 8 - number.size()));
  for (char& c : out)
    if (c == '.' || !is_dos_name(std::string_view(&c, 1))) c = '_';  // one character: its own test
  return out + number;
}

// The directories are taken in the order of their paths as lower case
// (ties, which only a case-sensitive tree can have, by the bytes
// themselves), so that numbers do not depend on the order of the walk.
// Converted directories are named first, so that the names of those that
// get listings never depend on the directories that do not.
std::vector<std::string> dos_names(const std::vector<named_dir>& dirs) {
  std::vector<std::string> names(dirs.size());
  std::vector<uint32_t> order(dirs.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return path_less(dirs[a].path, dirs[b].path); });
  std::vector<bool> sole = sole_converted(dirs);

  name_pool pool;
  for (size_t i : order) {
    std::string_view own = own_name(dirs[i].path);
    if (sole[i] && is_dos_name(own)) {
      names[i] = upper(own);
      pool.give(names[i]);
    }
  }
  for (size_t i : order)
    if (dirs[i].converted && names[i].empty()) names[i] = pool.next_short(own_name(dirs[i].path));
  for (size_t i : order) {
    if (dirs[i].converted) continue;
    std::string_view own = own_name(dirs[i].path);
    if (is_dos_name(own) && !pool.taken(upper(own))) {
      names[i] = upper(own);
      pool.give(names[i]);
    } else {
      names[i] = pool.next_short(own);
    }
  }
  return names;
}
