// The host's format catalog: the built-in numeric and character formats, found
// by name, split out of a format text such as "COMMA12.2", and named again
// from a handle.
//
// A format handle is a positive multiple of 100: ((kind << 18) | number) * 100.
// The host's built-in formats have kind 0 and number their place in the
// catalog (from 1), so their handles are 100, 200, 300 ... in the order below;
// kind 3 is kept for formats that users define. Callers may add decimals 0..99
// to a handle to carry both in one number (a "format code"):
// `code / 100 * 100` gives the handle back, `code % 100` the decimals.
//
// The built-in formats (width w, decimals d; the field is always w characters):
//   F  (also a blank name)  w.d fixed: d decimals, right-aligned.     w 1..32, default 12.0
//   BEST    the most precise form that fits: integer, fixed (trailing zeros
//           dropped) or exponent form.                                 w 1..32, default 12
//   E       exponent form "1.2345E+03"; d decimals (default w - 7).     w 7..32, default 12
//   COMMA   fixed with "," between groups of three integer digits.     w 1..32, default 6.0
//   DOLLAR  as COMMA with "$" before the digits.                        w 2..32, default 6.0
//   PERCENT the value times 100 with d decimals and "%".                w 4..32, default 6.0
//   Z       fixed, zero-padded on the left.                             w 1..32, default 1.0
//   HEX     the integer part in two's complement, w hexadecimal digits. w 1..16, default 8
//   PVALUE  fixed with d decimals; below 10**-d "<.0001" (d places).    w 3..32, default 6.4
//   $ and $CHAR  the characters, left-aligned and blank-padded.         w 1..32767, default 8
//   $UPCASE the characters upper-cased.                                 w 1..32767, default 8
//   $HEX    two hexadecimal digits per character.                       w 1..32767, default 4
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct TaskContext;

// What a format writes (the first int16 of its information).
namespace fmtkind {
constexpr int16_t numeric = 1;
constexpr int16_t character = 2;
}  // namespace fmtkind

// The lookup kind of `xfrname` that asks for a format.
constexpr int32_t kFormatLookup = 70;
constexpr int32_t kFormatNameLength = 32;

namespace fmtst {
constexpr Status not_found = st::make(0x8001D831u);      // no format of that name (or kind)
constexpr Status bad_spec = st::make(0x8001D832u);       // not a format text
constexpr Status bad_handle = st::make(0x8001D833u);     // no format has that handle
constexpr Status bad_width = st::make(0x8001D834u);      // width outside the format's range
constexpr Status wrong_value = st::make(0x8001D835u);    // a text for a numeric format, or the reverse
constexpr Status not_a_number = st::make(0x8001D836u);   // xfxin: the text is no number
constexpr Status bad_request = st::make(0x8001D837u);    // no value, no output, width below 1
constexpr Status no_fit = st::make(0x00000001u);         // the value did not fit: the field holds "*"
}  // namespace fmtst

// The format information block of `xfrname`: eight int16.
namespace fmtinfo {
constexpr int kKind = 0;
constexpr int kMinWidth = 1;
constexpr int kDefaultWidth = 2;
constexpr int kMaxWidth = 3;
constexpr int kMaxDecimals = 4;
constexpr int kReserved5 = 5;
constexpr int kDefaultDecimals = 6;
constexpr int kReserved7 = 7;
constexpr int kCount = 8;
}  // namespace fmtinfo

// How a built-in format writes its values.
enum class FormatStyle {
  fixed, best, exponent, comma, dollar, percent, zeros, hex, pvalue, chars, upcase, char_hex, datetime, mdyampm, sizekmg,
  date, time, roman, words
};

struct HostFormat {
  const char* name;  // upper case; "" is not used (a blank name finds F)
  int16_t kind;
  int16_t min_width;
  int16_t default_width;
  int16_t max_width;
  int16_t default_decimals;
  int16_t max_decimals;
  FormatStyle style;
};

// The format a handle names (decimals added to it are ignored), or null.
const HostFormat* host_format(int64_t handle);

// Splits a format text "[$]name[w].[d]" (trailing blanks allowed) into the
// name, blank-padded to 32 characters (null: not wanted), the width and the
// decimals; a width or decimals not written give -1. The name's trailing
// digits are its width. fmtst::bad_spec for anything else: no ".", a name that
// does not start with a letter or "_" (after "$"), more than 32 characters,
// numbers of more than 5 digits, characters after the decimals.
Status zspltfm(const char* text, int32_t length, char* name, int32_t* width, int32_t* decimals);

// Finds a format by name (either case, trailing blanks ignored; a blank or
// empty name finds F). kind must be kFormatLookup. info (null: not wanted)
// receives fmtinfo::kCount int16; handle (null: not wanted) the handle, or -1.
// fmtst::not_found when there is no such format or the kind is another.
Status xfrname(TaskContext* context, const char* name, int32_t length, int32_t kind, int16_t* info, int64_t* handle);

// The format's name, blank-padded to 32 characters, or null for a handle that
// names no format.
const char* xfrshow(TaskContext* context, int64_t handle);
