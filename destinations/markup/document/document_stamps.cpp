/*
 * Turns one clock reading and two release texts into the strings a document offers, or fixed
 * placeholders when generic is set. Date and time come from the same reading, so they agree even
 * at midnight; the zone offset is a second question to the clock.
 */
#include "destinations/markup/document/document_stamps.h"

#include <cstdio>
#include <ctime>

namespace {
constexpr size_t kReleaseName = 8;
constexpr size_t kLongRelease = 18;

std::string two(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", static_cast<int>(v));
  return b;
}
std::string date_text(const StampClock::Local& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-", static_cast<int>(t.year));
  return b + two(t.month) + "-" + two(t.day);
}
std::string time_text(const StampClock::Local& t) { return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second); }
// The sign is written once and the size divided without it: -12600 seconds give 210 minutes and so
// -03:30. Seconds short of a full minute are dropped.
std::string zone_text(int32_t offset) {
  const int32_t minutes = (offset < 0 ? -offset : offset) / 60;
  return std::string(offset < 0 ? "-" : "+") + two(minutes / 60) + ":" + two(minutes % 60);
}
}  // namespace

StampClock StampClock::system() {
  return {[] {
            const std::time_t now = std::time(nullptr);
            std::tm t{};
            localtime_r(&now, &t);
            // struct tm counts years from 1900 and months from 0.
            return Local{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
          },
          [] {
            const std::time_t now = std::time(nullptr);
            std::tm t{};
            localtime_r(&now, &t);
            return static_cast<int32_t>(t.tm_gmtoff);
          }};
}

DocumentStamps document_stamps(bool generic, const StampClock& clock, std::string_view release,
                               std::string_view long_release) {
  if (generic) return {"YYYY-MM-DD", "HH:MM:SS", "X", "X.XX.XXLXDXXXXXXXX", {}, {}};
  DocumentStamps s;
  const StampClock::Local now = clock.now();
  s.date = date_text(now);
  s.time = time_text(now);
  std::string_view name = release.substr(0, kReleaseName);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  s.release = name;
  s.long_release = std::string(long_release.substr(0, kLongRelease));
  // The cut above handles a longer text; this pads a shorter one with blanks.
  s.long_release.resize(kLongRelease, ' ');
  s.zoned_date = s.date;
  s.zoned_time = s.time + zone_text(clock.zone_offset());
  return s;
}
