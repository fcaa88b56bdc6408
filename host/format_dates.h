// Texts of the host's date-time and size formats. Date-time values are
// seconds since 1 January 1960, local time (the item store's dates).
#pragma once
#include <cstdint>
#include <string>

// DATETIME: "14DEC2026:12:45:31" from width 18, shorter forms below it.
std::string datetime_text(double value, int32_t width);
// MDYAMPM: "12/14/2026 12:45 PM" from width 19, shorter forms below it.
std::string mdyampm_text(double value, int32_t width);
// SIZEKMG: a byte count in the largest unit (B, KB, MB, GB, TB) that keeps
// the number at 1 or more, with the given decimals.
std::string sizekmg_text(double value, int32_t decimals);
