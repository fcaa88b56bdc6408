// What a markup cell tells a tagset of its raw value: a double with a value
// as the Base64 text of its portable (big-endian) form, a missing one as its
// letter, and the text it keeps beside them (attribute 2660).
#pragma once
#include <cstdint>
#include <string>

struct CellRaw {
  std::string rawvalue;  // 12 characters, or empty
  std::string missing;   // one character, or empty
  std::string kept;      // attribute 2660
};

// `raw` and `width` are items 2539 and 2543; the value is read only when
// the type (103) or the unformatted type (3360) is a double (5). A raw value
// of another width than 8 is a shortened double, widened. Without a raw
// value the letter is the host's usual missing value's.
//
// 2660 holds the first `width` bytes of what the value was told as (the
// Base64 text of a value, the raw bytes of a missing one), never more than
// that holds: a width above it no longer reads past its end.
//
// Without `encode` a value that is not missing gives no Base64 text (and so
// no 2660): a cell whose events read neither is spared making them.
CellRaw markup_cell_raw(int32_t type, int32_t unformatted_type, const void* raw, int32_t width, bool encode = true);
// Whether a cell of these types tells a raw value at all (a double).
bool markup_cell_raw_told(int32_t type, int32_t unformatted_type);

// The letter of a missing double (top 16 bits all ones) from its third byte:
// 0xFF '_', 0xFE '.', otherwise 62 less the byte taken as signed (0xFD 'A'
// through 0xE4 'Z'); 0 for a value that is not missing.
char markup_missing_letter(double value);
