// SPDX-License-Identifier: GPL-3.0-or-later
// The local clock against localtime_r, zone by zone: across every change
// of offset from 1890 to 2110, at moments spread over those years, and at
// the ends of the range of time_t.
#include "platform/local_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/time_zone.h"

namespace {

// Switches the process to `zone` for the length of a scope, and back to
// UTC after it.
struct zone_scope {
  explicit zone_scope(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~zone_scope() { use_utc(); }
};

// How far the local clock stands from the count of seconds at `t`: its
// offset, and in a zone that counts leap seconds those passed too.
// (timegm would not do: in such a zone it counts them itself.)
int64_t distance_at(time_t t) {
  struct tm tm;
  if (!localtime_r(&t, &tm)) return INT64_MIN;
  auto floor_div = [](int64_t a, int64_t b) { return a / b - (a % b < 0); };
  int64_t y = int64_t{tm.tm_year} + 1900, n = y - 1;
  int64_t leap_days = floor_div(n, 4) - floor_div(n, 100) + floor_div(n, 400) - (492 - 19 + 4);
  int64_t days = 365 * (y - 1970) + leap_days + tm.tm_yday;
  return days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec - t;
}

// The moments at which the zone changes its offset, or passes a leap
// second, between `from` and `to`: a change is looked for every 6 hours
// (no zone keeps an offset for less), then pinned to its second.
std::vector<time_t> changes(time_t from, time_t to) {
  std::vector<time_t> out;
  for (time_t t = from; t + 21600 <= to; t += 21600) {
    if (distance_at(t) == distance_at(t + 21600)) continue;
    time_t lo = t, hi = t + 21600;  // offset at lo differs from that at hi
    while (hi - lo > 1) {
      time_t mid = lo + (hi - lo) / 2;
      (distance_at(mid) == distance_at(lo) ? lo : hi) = mid;
    }
    out.push_back(hi);
  }
  return out;
}

// What localtime_r says, in the clock's fields; false where it fails.
bool reference(time_t t, local_time* out) {
  struct tm tm;
  if (!localtime_r(&t, &tm)) return false;
  *out = {int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  return true;
}

// Compares the clock with localtime_r at `t`; true when they agree.
bool agrees(local_clock& clock, time_t t, const char* zone) {
  local_time want = {}, got = {};
  bool ok_want = reference(t, &want);
  bool ok_got = clock.at(t, &got);
  EXPECT_EQ(ok_got, ok_want) << zone << " at " << t;
  if (ok_got != ok_want) return false;
  if (!ok_want) return true;
  bool same = got.year == want.year && got.month == want.month && got.day == want.day &&
              got.hour == want.hour && got.minute == want.minute && got.second == want.second;
  EXPECT_TRUE(same) << zone << " at " << t << ": " << got.year << "-" << got.month << "-"
                    << got.day << " " << got.hour << ":" << got.minute << ":" << got.second
                    << ", localtime_r " << want.year << "-" << want.month << "-" << want.day
                    << " " << want.hour << ":" << want.minute << ":" << want.second;
  return same;
}

constexpr time_t year_1890 = -2524521600;
constexpr time_t year_2110 = 4417977600;

}  // namespace

TEST(local_clock, agrees_with_localtime_r_in_every_kind_of_zone) {
  struct {
    const char* zone;
    size_t least_changes;  // from 1890 to 2110: shows the zone was loaded
  } cases[] = {
      {"UTC", 0},
      {"America/New_York", 300},     // daylight time twice a year, to 2110 by rule
      {"Europe/London", 300},        // British Standard Time 1968-71, double summer time
      {"Europe/Amsterdam", 100},     // +0:19:32 before 1937: an offset in odd seconds
      {"Australia/Lord_Howe", 150},  // half an hour of daylight time
      {"Asia/Kathmandu", 2},         // +5:30, then +5:45 from 1986
      {"Pacific/Chatham", 150},      // +12:45 and +13:45
      {"Pacific/Apia", 10},          // skipped 30 December 2011
      {"America/Sao_Paulo", 50},     // changes at midnight
      {"Africa/Casablanca", 50},     // daylight time broken off for a month
      {"America/St_Johns", 300},     // -3:30
      {"Pacific/Kiritimati", 2},     // +14, a day moved
      {"right/UTC", 20},             // leap seconds
      {"right/Europe/Berlin", 100},  // leap seconds and daylight time
      {"EST5EDT,M3.2.0,M11.1.0", 250},  // a rule alone, every year alike
      {"<+0545>-5:45", 0},               // a fixed odd offset
      {"AAA-5:45:30BBB,J60/2,J300/3", 250},  // a rule in seconds, at Julian days
      {"XST0XDT,J100/2,J100/20", 250},  // 18 hours of daylight time within one day
  };
  for (const auto& c : cases) {
    zone_scope in(c.zone);
    std::vector<time_t> at = changes(year_1890, year_2110);
    EXPECT_GE(at.size(), c.least_changes) << c.zone;
    local_clock clock;
    size_t wrong = 0;
    // Around each change: every second near it, then a day each side in
    // uneven steps, so that every time of day is met.
    for (time_t change : at) {
      for (time_t t = change - 3; t <= change + 3; ++t) wrong += !agrees(clock, t, c.zone);
      for (time_t t = change - 86400; t <= change + 86400; t += 617) wrong += !agrees(clock, t, c.zone);
    }
    // Over the whole span, a fresh clock: moments more than 11 years apart
    // share a slot of it.
    local_clock spread;
    for (time_t t = year_1890; t < year_2110; t += 86400 * 7 + 3593) wrong += !agrees(spread, t, c.zone);
    EXPECT_EQ(wrong, 0u) << c.zone;
  }
}

TEST(local_clock, agrees_with_localtime_r_at_the_ends_of_time) {
  const time_t cases[] = {
      INT64_MIN,        INT64_MIN + 1,       -(int64_t{1} << 40), -(int64_t{1} << 36) - 1,
      -62135596800,     -62135596801,        -1,                  0,
      1,                86399,               86400,               2147483647,
      2147483648,       4354819199,          4354819200,          int64_t{1} << 36,
      int64_t{1} << 40, 67767976233532799,   67767976233532800,   INT64_MAX - 1,
      INT64_MAX,
  };
  for (const char* zone : {"UTC", "America/New_York", "Asia/Kathmandu", "right/UTC"}) {
    zone_scope in(zone);
    local_clock clock;
    for (time_t t : cases) {
      // Twice: the second answer comes from what the first left behind.
      EXPECT_TRUE(agrees(clock, t, zone)) << "first";
      EXPECT_TRUE(agrees(clock, t, zone)) << "again";
    }
  }
}
