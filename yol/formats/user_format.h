// YOL.FORMAT: a user format read out of the format catalog, handed out one
// range at a time as self-contained range records with their labels.
//
// A user format is kept as an entry of catalog WORK.FORMATS, of member type
// "FORMAT  ", "FORMATC ", "INFMT   " or "INFMTC  " (by the name's "@" and "$"
// prefixes; the entry name is the name without them). Its records, big-endian:
//   id 1 header: int16 type code (1 numeric, 2/3 picture, 11 character,
//        20 numeric informat, 30 character informat), int16 minimum, maximum,
//        default and format lengths, double fuzz, byte options
//        (0x01 multilabel, 0x02 sorted, 0x04 round, 0x08 "U", 0x10 "J").
//   id 2 one range: byte kind, byte range flags, the kind's values, then its
//        label (or, with range flag 0x10, a byte count and that many labels).
//   id 3 the OTHER label.
// Range kinds: 1 two doubles; 2 one double; 3 int16 length and text; 4 int16
// start length, int16 end length, both texts; 10 16 characters; 11 32 characters.
// Label kinds: 5 byte flags (1 _SAME_, 2 _ERROR_) and a double; 6 int16 length
// and text; 7 byte flags, int16 length and text; 8 int16 length and picture,
// double multiplier, 2-character prefix, fill character, no-edit byte;
// 9 32-character format name, int16 width, signed byte decimals; 12 int16
// length and picture, double multiplier, int16 length and prefix, fill
// character, three-digit separator, decimal separator, no-edit byte, date/time
// kind byte, int16 length and language. Texts longer than the range record's
// fields (label 200, prefix 2, language 32) are cut to them.
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct Object;
struct CntlinState;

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

// The control data set a format object is writing (open_cntlin ... submit_cntlin
// keep it in the YOL.FORMAT level of the object's data).
CntlinState* user_format_cntlin(Object* format);
