// Texts of the host's date-time and size formats. Date-time values are
// seconds since 1 January 1960, local time (the item store's dates).
#pragma once
#include <cstdint>
#include <string>

// DATETIME: "14DEC2026:12:45:31" from width 18, shorter forms below it.
std::string datetime_text(double value, int32_t width);
// DATE: a count of days since 1 January 1960 as "14DEC2026" from width 9,
// "14DEC26" from 7, "14DEC" below.
std::string date_text(double days, int32_t width);
// TIME: a count of seconds as "22:15:30" from width 8, "22:15" from 5, the
// hours below; the hours are not taken modulo 24 (a duration keeps its hours).
std::string time_text(double seconds, int32_t width);
// MDYAMPM: "12/14/2026 12:45 PM" from width 19, shorter forms below it.
std::string mdyampm_text(double value, int32_t width);
// SIZEKMG: a byte count in the largest unit (B, KB, MB, GB, TB) that keeps
// the number at 1 or more, with the given decimals.
std::string sizekmg_text(double value, int32_t decimals);
