// The date, time and release texts a markup document offers its tagset. In
// generic mode (the GENERIC option, for output compared across runs) they
// are fixed placeholders and the zoned texts are not made. The clock and the
// zone are given, so that tests choose them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct StampClock {
  // Local date and time: year, month 1-12, day, hour, minute, second.
  struct Local {
    int32_t year, month, day, hour, minute, second;
  };
  std::function<Local()> now;
  std::function<int32_t()> zone_offset;  // seconds east of Greenwich

  // The machine's clock and zone.
  static StampClock system();
};

struct DocumentStamps {
  std::string date;          // YYYY-MM-DD
  std::string time;          // HH:MM:SS
  std::string release;       // the release name, trailing blanks dropped
  std::string long_release;  // 18 characters
  std::string zoned_date;    // YYYY-MM-DD; empty in generic mode
  std::string zoned_time;    // HH:MM:SS+HH:MM or HH:MM:SS-HH:MM; empty in generic mode
};

// `release` is the release record's name (its first 8 characters are used),
// `long_release` its 18-character text.
DocumentStamps document_stamps(bool generic, const StampClock& clock, std::string_view release,
                               std::string_view long_release);
