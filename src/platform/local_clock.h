// SPDX-License-Identifier: GPL-3.0-or-later
// Local time of file dates without a zone lookup per date: a directory of
// a thousand files dated within a few weeks costs a few conversions, not a
// thousand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

// A moment as the clock on the wall shows it, month 1-12, second 0-60.
struct local_time {
  int64_t year;
  int month, day, hour, minute, second;
};

// Converts times to the process's local time exactly as localtime_r does.
// It remembers, for each UTC day it has met, the distance between the
// local clock and the count of seconds when that distance is the same at
// the first and at the last second of the day, and turns any moment of
// such a day into fields by arithmetic.  That is localtime_r's answer
// whenever the zone does not change its offset and change it back within
// one day, which no zone of the time zone database does (the shortest
// stretch of one offset there is about four days); a day whose two
// ends disagree (a change of offset, a leap second) is asked of
// localtime_r moment by moment.  A zone given in TZ by rules of its own
// (a comma there: "EST5EDT,M3.2.0,M11.1.0") may keep its daylight time
// for less than a day, so under one every moment is asked of localtime_r.
// The zone is the one of the clock's making: a clock made before TZ
// changes must not be used after.
class local_clock {
 public:
  local_clock();

  // The local time of `when`; false where localtime_r fails (a year that
  // a struct tm cannot hold).
  bool at(time_t when, local_time* out);

 private:
  // A date of the local calendar.
  struct date {
    int32_t year;
    int8_t month, day;
  };
  struct day_entry {
    int64_t day;        // UTC day number; INT64_MIN for none
    int64_t offset;     // local clock minus seconds, or `mixed`
    int64_t local_day;  // the local day the UTC day starts in
    date dates[2];      // that local day's date and the next one's
  };
  static constexpr int64_t mixed = INT64_MIN;
  static constexpr size_t slots = 4096;  // eleven years of days, 160 KiB

  // Finds the offset of the UTC day `day`, if it holds over the day.
  void fill(day_entry& e, int64_t day);

  std::vector<day_entry> days_;  // on the heap: a clock may stand on the stack
  bool by_rules_;                // TZ gives rules of its own
};
