// SPDX-License-Identifier: GPL-3.0-or-later
// DOS listing names for a whole disc.
#include "dos_names.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <utility>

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

// The names given so far (upper case), and for each first part of a short
// name and count of digits the next number to try, so that naming a disc
// of many directories of one name costs one step a directory, not one per
// name already given.  The count of digits is part of the key because a
// short name's first part shrinks as its number grows: "ABCDE" is the
// first part of ABCDE~1 and of ABCDE~10 alike, from different names.
class name_pool {
 public:
  bool taken(const std::string& name) const { return given_.count(name) != 0; }
  void give(const std::string& name) { given_.insert(name); }

  // The short name of `name` with the lowest number not given yet; empty
  // when none is left.
  std::string next_short(std::string_view name) {
    for (unsigned long first = 1, digits = 1; digits <= 7; first *= 10, ++digits) {
      std::string start = short_name(name, first);
      std::string stem = start.substr(0, start.rfind('~'));
      unsigned long& n = next_[{stem, digits}];
      if (n < first) n = first;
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
  std::set<std::string> given_;
  std::map<std::pair<std::string, unsigned long>, unsigned long> next_;
};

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
  std::vector<std::string> keys(dirs.size());
  for (size_t i = 0; i < dirs.size(); ++i) keys[i] = folded(dirs[i].path);
  std::vector<size_t> order(dirs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(keys[a], dirs[a].path) < std::tie(keys[b], dirs[b].path);
  });

  std::map<std::string, size_t> sharing;  // converted directories per own name, folded
  for (const named_dir& d : dirs)
    if (d.converted) ++sharing[folded(own_name(d.path))];

  name_pool pool;
  for (size_t i : order) {
    std::string_view own = own_name(dirs[i].path);
    if (dirs[i].converted && is_dos_name(own) && sharing[folded(own)] == 1) {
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
