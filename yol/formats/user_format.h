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
#include "yol/include/user_format_ranges.h"

struct Object;
struct CntlinState;

// The control data set a format object is writing (open_cntlin ... submit_cntlin
// keep it in the YOL.FORMAT level of the object's data).
CntlinState* user_format_cntlin(Object* format);
