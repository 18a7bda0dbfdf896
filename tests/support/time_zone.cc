#include "support/time_zone.h"

#include <cstdlib>
#include <ctime>

void use_utc() {
  setenv("TZ", "UTC", 1);
  tzset();
}
