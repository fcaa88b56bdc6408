/*
 * Turns date-time values, day counts, second counts and byte counts into text, with the width
 * choosing among fixed forms rather than padding or cutting the result. Date-times go through
 * stamp_of, which splits them into calendar and clock fields; date_text scales its days to seconds
 * to use the same split, while time_text divides its count itself so that hours can pass 24. The
 * date and time functions first ask representable and answer an empty string when it refuses,
 * which keeps the later conversions to integers in range.
 */
#include "host/formats/format_dates.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kSecondsPerDay = 86400.0;
// Ten years of 365 days plus the leap days of 1960, 1964 and 1968: 3650 + 3. It moves a day count
// onto the 1970 epoch of sys_days.
constexpr int64_t kDaysFrom1960To1970 = 3653;
constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

struct Stamp {
  int32_t year, month, day, hour, minute, second;
};

// The calendar date and the clock time of a host date-time value.
Stamp stamp_of(double value) {
  using namespace std::chrono;
  // Rounding down, not toward zero, puts times before 1960 on the right day: -1 gives day -1 and
  // clock 86399, which is 31 December 1959, 23:59:59.
  const double days = std::floor(value / kSecondsPerDay);
  const auto clock = static_cast<int64_t>(std::floor(value - days * kSecondsPerDay));
  const year_month_day ymd{sys_days{std::chrono::days{static_cast<int64_t>(days) - kDaysFrom1960To1970}}};
  return {static_cast<int32_t>(ymd.year()), static_cast<int32_t>(static_cast<unsigned>(ymd.month())),
          static_cast<int32_t>(static_cast<unsigned>(ymd.day())), static_cast<int32_t>(clock / 3600),
          static_cast<int32_t>(clock / 60 % 60), static_cast<int32_t>(clock % 60)};
}

// Dates outside four-digit years have no text.
bool representable(double value) { return std::isfinite(value) && std::fabs(value) < 2.5e11; }
}  // namespace

std::string datetime_text(double value, int32_t width) {
  if (!representable(value)) return {};
  const Stamp s = stamp_of(value);
  char text[48];
  const char* month = kMonths[static_cast<size_t>(s.month - 1)];
  // Each threshold is the exact length of its form: 18 with seconds, 15 with minutes, 9 for the
  // date alone. Seconds that do not fit are dropped, not rounded into the minutes.
  if (width >= 18)
    std::snprintf(text, sizeof text, "%02d%s%04d:%02d:%02d:%02d", s.day, month, s.year, s.hour, s.minute, s.second);
  else if (width >= 15)
    std::snprintf(text, sizeof text, "%02d%s%04d:%02d:%02d", s.day, month, s.year, s.hour, s.minute);
  else if (width >= 9)
    std::snprintf(text, sizeof text, "%02d%s%04d", s.day, month, s.year);
  else
    std::snprintf(text, sizeof text, "%02d%s%02d", s.day, month, s.year % 100);
  return text;
}

std::string date_text(double days, int32_t width) {
  if (!representable(days * kSecondsPerDay)) return {};
  // A fraction of a day is dropped downward, so 1.5 is 2 January 1960 and -0.5 is 31 December
  // 1959.
  const Stamp s = stamp_of(std::floor(days) * kSecondsPerDay);
  const char* month = kMonths[static_cast<size_t>(s.month - 1)];
  char text[32];
  if (width >= 9) std::snprintf(text, sizeof text, "%02d%s%04d", s.day, month, s.year);
  else if (width >= 7) std::snprintf(text, sizeof text, "%02d%s%02d", s.day, month, s.year % 100);
  else std::snprintf(text, sizeof text, "%02d%s", s.day, month);
  return text;
}

std::string time_text(double seconds, int32_t width) {
  if (!representable(seconds)) return {};
  // The sign is set aside and the magnitude split, so the remainders below cannot be negative:
  // -90.5 becomes 90 and prints as "-00:01:30" at width 8.
  const auto total = static_cast<int64_t>(std::floor(std::fabs(seconds)));
  const char* sign = seconds < 0 ? "-" : "";
  const auto hours = static_cast<long long>(total / 3600);
  const auto minutes = static_cast<int>(total / 60 % 60);
  const auto secs = static_cast<int>(total % 60);
  char text[48];
  if (width >= 8) std::snprintf(text, sizeof text, "%s%02lld:%02d:%02d", sign, hours, minutes, secs);
  else if (width >= 5) std::snprintf(text, sizeof text, "%s%02lld:%02d", sign, hours, minutes);
  else std::snprintf(text, sizeof text, "%s%lld", sign, hours);
  return text;
}

std::string mdyampm_text(double value, int32_t width) {
  if (!representable(value)) return {};
  const Stamp s = stamp_of(value);
  // Hours 0 and 12 both show as 12: 0 is 12 AM, 12 is 12 PM, and 13 becomes 1 PM.
  const int32_t hour = s.hour % 12 == 0 ? 12 : s.hour % 12;
  const char* half = s.hour < 12 ? "AM" : "PM";
  char text[48];
  if (width >= 19)
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d %s", s.month, s.day, s.year, hour, s.minute, half);
  else if (width >= 17)
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d %s", s.month, s.day, s.year % 100, hour, s.minute,
                  half);
  else
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", s.month, s.day, s.year % 100);
  return text;
}

std::string sizekmg_text(double value, int32_t decimals) {
  if (!std::isfinite(value)) return {};
  constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  size_t unit = 0;
  double scaled = value;
  // The loop stops at the last unit, so larger counts stay in TB. The unit is chosen before
  // rounding: 1048575 stays in KB and prints as "1024KB" with no decimals.
  while (unit + 1 < kUnits.size() && std::fabs(scaled) >= 1024.0) {
    scaled /= 1024.0;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals, scaled, kUnits[unit]);
  return text;
}
