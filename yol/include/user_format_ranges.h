// A user format's ranges as any module reads them: the range record that
// YOL.FORMAT hands out, one range at a time. The class lives in the main
// module; another module reaches it through the class system only:
//
//   host_new_inst("yol", "format", &format, nullptr);
//   send(format, sel::load, item_text(attr::positional, "$SIZES"));
//       // the name as a column's format names it ("$" a character format,
//       // "@" an informat); fmt_st::host_format (no failure) when it names
//       // no user format: the host's own, or none that a format catalog holds
//   AttributeItem range = item_of(kRangeItem, ty::v64);   // v.ptr null at first
//   while (send(format, sel::next, range) == 0) {
//     const FormatRange* r = static_cast<FormatRange*>(range.v.ptr);   // reused by the next call
//   }                                                     // st::iter_end after the last
//   host_delete(format);
//
// A range with several labels comes once per label. The OTHER range comes
// last, its start "OTHER" and its flag rangeflag::other. The texts are the
// format's own: numbers as the range shows them ("1.5", "." and ".A" for
// missing values), LOW and HIGH as those words.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// What `load`, `next` and `search` answer besides 0 and st::iter_end.
namespace fmt_st {
constexpr Status host_format = st::make(0x001222B5u);  // the name is no user format
constexpr Status none_loaded = st::make(0x801222B6u);
constexpr Status not_found = st::make(0x801222B7u);
constexpr Status bad_reference = st::make(0x801222B8u);
constexpr Status bad_name_item = st::make(0x80008021u);
}  // namespace fmt_st

constexpr int16_t kRangeItem = 2690;
constexpr int32_t kRangeLabelSize = 200;
constexpr int32_t kRangeLanguageSize = 32;
constexpr int32_t kRangeBufferSize = 16;

// Range flags of a FormatRange.
namespace rangeflag {
constexpr uint16_t start_excluded = 0x01, end_excluded = 0x02, low = 0x04, high = 0x08;
constexpr uint16_t numeric_informat = 0x10, same = 0x20, error = 0x40, other = 0x80, several_labels = 0x100;
}  // namespace rangeflag

struct FormatRange {
  char head[4];  // "sigf"
  int16_t start_length;
  char* start;
  int16_t end_length;
  char* end;
  int32_t label_kind;  // 0 none, 1 number, 2 text, 3 picture, 4 format reference
  char label[kRangeLabelSize];
  int32_t label_length;
  double multiplier;
  int32_t datetime_kind;
  int32_t language_length;
  int32_t prefix_length;
  char fill;
  char dig3sep;
  char decsep;
  int16_t no_edit;
  char language[kRangeLanguageSize];
  char prefix[2];
  uint16_t flags;
  char start_buffer[kRangeBufferSize];
  char end_buffer[kRangeBufferSize];
  char tail[4];  // "rear"
};

