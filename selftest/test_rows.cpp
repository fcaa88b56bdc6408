/*
 * Fills the ten rows with values derived from the row number, as parallel arrays or as records,
 * and points the pointer arrays at the elements. The second fill leaves even rows alone: in the
 * arrays row 4 keeps 104 while row 3 goes from 103 to 203.
 */
#include "selftest/test_rows.h"

#include <cstdio>
#include <cstring>

void format_text(char* out, int32_t width, const char* format, int32_t row) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, row);
  const size_t n = std::strlen(buf);
  std::memset(out, ' ', static_cast<size_t>(width));
  // Short text keeps the blanks after it and long text is cut: row 10 of the default text becomes
  // "Row 10++++".
  std::memcpy(out, buf, n < static_cast<size_t>(width) ? n : static_cast<size_t>(width));
}

void ArrayRows::first_fill(double a, const char* text) {
  for (int32_t r = 1; r <= kRows; ++r) {
    ii[r - 1] = r + 100;
    dd[r - 1] = r + a;
    format_text(&cc[(r - 1) * kTextWidth], kTextWidth, text, r);
  }
}

void ArrayRows::second_fill(double b, const char* text) {
  for (int32_t r = 1; r <= kRows; r += 2) {
    ii[r - 1] = r + 200;
    dd[r - 1] = r + b;
    format_text(&cc[(r - 1) * kTextWidth], kTextWidth, text, r);
  }
}

void ArrayRows::point() {
  for (int32_t r = 0; r < kRows; ++r) {
    // These addresses lie inside this object, so a copy needs its own call.
    ii_at[r] = &ii[r];
    cc_at[r] = &cc[r * kTextWidth];
    dd_at[r] = &dd[r];
  }
}

void RecordRows::first_fill(int32_t int_base, double a) {
  for (int32_t r = 1; r <= kRows; ++r) {
    rec[r - 1].ii = r + int_base;
    rec[r - 1].dd = r + a;
    format_text(rec[r - 1].cc, kTextWidth, "Row %d+++++++++++", r);
  }
}

void RecordRows::second_fill(int32_t int_base, double b, const char* text) {
  for (int32_t r = 1; r <= kRows; r += 2) {
    rec[r - 1].ii = r + int_base;
    rec[r - 1].dd = r + b;
    format_text(rec[r - 1].cc, kTextWidth, text, r);
  }
}

void RecordRows::point() {
  for (int32_t r = 0; r < kRows; ++r) at[r] = &rec[r];
}
