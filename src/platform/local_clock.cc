// SPDX-License-Identifier: GPL-3.0-or-later
// Local time by a day's offset, checked against localtime_r at both ends
// of the day.
#include "platform/local_clock.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

constexpr int64_t day_seconds = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back: the usual shift of the year to start in March, so that the leap
// day ends it, and eras of 400 years.  Exact for every day of the range
// the clock caches.
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, local_time* t) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  t->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t->month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t->year = yoe + era * 400 + (t->month <= 2);
}

// Floor division, for moments before 1970.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool from_libc(time_t when, local_time* out, int64_t* offset) {
  struct tm tm;
  if (!localtime_r(&when, &tm)) return false;
  out->year = int64_t{tm.tm_year} + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  // A leap second (second 60) has no place on the arithmetic clock.
  if (tm.tm_sec > 59) {
    *offset = INT64_MIN;
    return true;
  }
  int64_t seconds = days_from_civil(out->year, out->month, out->day) * day_seconds +
                    tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  *offset = seconds - static_cast<int64_t>(when);
  return true;
}

// Days far from now are left to localtime_r: the arithmetic stays well
// inside 64 bits, and a disc's dates lie within these years.
constexpr int64_t cached_days = int64_t{1} << 24;  // about 45,000 years

}  // namespace

local_clock::local_clock() : days_(slots, day_entry{INT64_MIN, mixed, 0, {}}) {
  const char* tz = getenv("TZ");
  by_rules_ = tz && strchr(tz, ',');
}

void local_clock::fill(day_entry& e, int64_t day) {
  e.day = day;
  e.offset = mixed;
  local_time first, last;
  int64_t a = 0, b = 0;
  if (from_libc(static_cast<time_t>(day * day_seconds), &first, &a) &&
      from_libc(static_cast<time_t>(day * day_seconds + day_seconds - 1), &last, &b) && a == b) {
    e.offset = a;
    e.local_day = floor_div(day * day_seconds + a, day_seconds);
    for (int i = 0; i < 2; ++i) {
      local_time d;
      civil_from_days(e.local_day + i, &d);
      e.dates[i] = {static_cast<int32_t>(d.year), static_cast<int8_t>(d.month),
                    static_cast<int8_t>(d.day)};
    }
  }
}

bool local_clock::at(time_t when, local_time* out) {
  auto t = static_cast<int64_t>(when);
  int64_t day = floor_div(t, day_seconds);
  if (!by_rules_ && day > -cached_days && day < cached_days) {
    day_entry& e = days_[static_cast<uint64_t>(day) % slots];
    if (e.day != day) fill(e, day);
    // One offset over the day: its moments fall on the local day it
    // starts in or on the next.
    int64_t at = e.offset == mixed ? -1 : t + e.offset - e.local_day * day_seconds;
    if (at >= 0 && at < 2 * day_seconds) {
      auto s = static_cast<uint32_t>(at);
      const date& d = e.dates[s >= day_seconds];
      if (s >= day_seconds) s -= day_seconds;
      uint32_t hour = s / 3600, rest = s - hour * 3600, minute = rest / 60;
      *out = {d.year, d.month, d.day, static_cast<int>(hour), static_cast<int>(minute),
              static_cast<int>(rest - minute * 60)};
      return true;
    }
  }
  int64_t offset;
  return from_libc(when, out, &offset);
}
