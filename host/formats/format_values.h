// The host's numeric and character formatting: a value written through a
// format of the catalog (host/formats/format_names.h), the default numeric forms that
// need no format, hexadecimal text, and numbers read from text.
//
// Missing values: a double whose top 16 bits are all ones is missing; the next
// byte, negated, picks its character from " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ" (the
// ordinary missing value is "."). Numeric formatting writes that character
// right-aligned in the field.
#pragma once
#include <cstdint>

#include "host/formats/format_names.h"
#include "host/core/status.h"

struct TaskContext;

namespace fmtreq {
// Fit the field: a value that does not fit its format is written in the most
// precise form that does fit (fewer decimals, then the best form) before the
// field is given up to "*". Without it a value that does not fit fills the
// field with "*", as a printed listing shows it.
constexpr int32_t fit = 2;
}  // namespace fmtreq

// One formatting request. The field is `width` characters of `out` (at most
// `out_length`): numbers right-aligned, characters left-aligned, the rest
// blanks. The answer is 0, fmtst::no_fit (the field holds "*"), or a failure.
struct FormatRequest {
  int32_t width = 0;         // 0 or below: the format's default width (xffmt only)
  int32_t decimals = -1;     // xffmt: below 0 the format's default; zfmt: the form code
  const void* value = nullptr;
  int32_t value_length = 8;  // 8 for a double; the characters' count for a text
  char* out = nullptr;
  int32_t out_length = 0;
  TaskContext* context = nullptr;
  int32_t flags = 0;         // fmtreq::fit
  int32_t written = 0;       // out: characters written (the field's width)
};

// Writes the value through the format of `handle` (host/formats/format_names.h; any
// decimals added to the handle are ignored). A numeric format takes a double
// (value_length 8), a character format a text. fmtst::bad_handle,
// fmtst::wrong_value, fmtst::bad_width (width outside the format's range or
// above out_length), fmtst::bad_request (no value or output).
Status xffmt(int64_t handle, FormatRequest* request);

// Writes a double without a named format. `decimals` is the form code:
//   below 0      exponent form with -code decimals (at most 30)
//   0 to 32      fixed with that many decimals
//   70 to 79     grouped with "," and (code - 70) decimals; `zfmtw` gives the
//                width that makes room for the commas
//   80 to 89     fixed with at most (code - 80) decimals: trailing zeros dropped
//   99 (and 33..69, 90..98)  the best form for the width
//   100 or more  code / 100 * 100 is a format handle and code % 100 the
//                decimals: as xffmt
Status zfmt(FormatRequest* request);

// The width a form code needs for a value when the caller gave `width` for its
// digits: codes 70 to 79 add one place per "," the value needs; any other code
// answers the width unchanged.
int32_t zfmtw(double value, int32_t width, int32_t code);

// Two upper-case hexadecimal digits for each of `count` bytes, as many whole
// pairs as fit in out_length; the characters written.
int32_t wzfmhc(const void* data, int32_t count, char* out, int32_t out_length);

// Reads a number from text: blanks, an optional sign, digits with an optional
// point and fraction, an optional exponent, blanks. A text that is blank or a
// single "." (or "." and a letter or "_") reads as the missing value. Answers 0;
// fmtst::not_a_number (and the missing value ".") for anything else. The two
// int32 are the host's reading options; none is defined, pass 0.
Status xfxin(const char* text, int32_t length, int32_t options, int32_t reserved, double* out);

// The missing value for a character of " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ" (any
// other character gives "."), and the character of a missing value (0 when the
// value is not missing).
double host_missing_value(char which);
char host_missing_char(double value);
