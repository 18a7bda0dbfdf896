// SPDX-License-Identifier: GPL-3.0-or-later
// What every volume's search shares.
#include "platform/volume.h"

#include "platform/dos_rules.h"

// Decides by DOS attributes which entries a search may report, and empties a cursor for its next
// search.
bool entry_query::reportable(uint8_t entry_attrib) const {
  const uint8_t special = FA_HIDDEN | FA_SYSTEM | FA_LABEL;
  // A hidden system file asked for with FA_HIDDEN alone is refused: its system bit remains.
  if ((entry_attrib & special & ~attrib) != 0) return false;
  if ((entry_attrib & FA_DIREC) && !(attrib & FA_DIREC)) return false;
  // With `required` 0, whatever got this far passes.
  return (entry_attrib & required) == required;
}

void dir_cursor::reset() {
  query.pattern.clear();
  query.wildcard = false;
  query.attrib = query.required = 0;
  query.names_only = false;
  names.clear();
  places.clear();
  types.clear();
  next = 0;
  refreshed = false;
  if (unreachable) unreachable = failure();
}
