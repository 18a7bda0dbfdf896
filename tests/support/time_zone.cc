// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/time_zone.h"

#include <cstdlib>
#include <ctime>

// Sets TZ first, because tzset reads it from the environment.
void use_utc() {
  setenv("TZ", "UTC", 1);
  tzset();
}
