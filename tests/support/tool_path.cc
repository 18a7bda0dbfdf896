// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tool_path.h"

#include <unistd.h>

#include <cstdlib>

// Tries the PATH directories in order and returns the first candidate that access reports
// executable; an empty entry, as in "/bin::/usr/bin", is skipped, not taken as the current
// directory.
std::string tool_path(const std::string& tool) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + tool;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}
