// How a table cell's value is made ready for a text document, the same for
// the markup and HTML cells: whether its minus sign marks a negative number
// (the cell then asks not to be wrapped, so the sign stays with its digits),
// and whether the value must go through the document's `split_string` or may
// be written as it stands.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/core/status.h"

struct GenioDocData;
struct Object;

// What the split decision reads besides the document's special characters.
struct CellSplitRule {
  int32_t split_code;  // the split character's code; 0x20000 or more always splits
  int32_t width;       // the column width (0 or less: none)
  bool percent;        // '%' starts a directive
  bool blank_switch;   // blanks are special characters too
  uint8_t escape;      // the session's escape byte
  bool value_text = false;  // a data value: byte 3 and '%' are text in it
};

// The first '-' counts as a sign when it is first; when a blank stands
// before it, only if every byte before it is a blank; otherwise when it is
// at most fourth, when a blank stands 2, 3 or 4 bytes before it, or when an
// 'E' stands just before it. A counted sign followed by blanks and a digit
// marks a negative number.
bool genio_cell_negative(std::string_view value);

// Whether the value goes to `split_string`: the split code says so, or the
// scan meets a zero byte, the split character, '%' (percent on), the escape
// byte, byte 3, "(*ESC*)" with a byte after it (byte 3 and '%' not in a data value), a byte other than a blank
// that the special characters mark, a blank in a value too long for the
// width, or a marked blank (blank switch on). Otherwise it is written as it
// stands.
bool genio_cell_splits(const GenioDocData* d, std::string_view value, const CellSplitRule& rule);

// What a cell's value is written with.
struct CellValueRule {
  int32_t width = 0;         // the width of the columns the cell spans
  int32_t split_code = 0;    // item 396
  bool percent = false;      // item 917: '%' starts a directive
  bool blank_switch = false; // blanks are special characters when split
  bool raw = false;          // item 818: written as received
  // A data value (the cell carries its formatted value): its bytes are text,
  // so byte 3 is no inline escape and '%' no directive in it; the session's
  // escape character, which the user sets on purpose, still acts.
  bool value_text = false;
};

// The value as a cell writes it: a value of blanks only (or empty) is cleaned
// by the document's clean_string with blanks as special characters; a raw
// value is written as received; one that genio_cell_splits sends goes
// through the document's split_string; any other is written as received.
// *out is the value itself or the document's clean buffer (valid until the
// document cleans again). A value of any length and with zero bytes is
// handed over whole.
Status genio_cell_value(Object* document, std::string_view value, const CellValueRule& rule, std::string_view* out);
