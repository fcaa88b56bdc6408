// FORMAT.STREAM: user formats saved into item-store members and restored from
// them, so that a stored document can show its output again once the
// temporary formats it used are gone.
//
// A stored format is one member, big-endian, each value aligned to its size
// from the member's first byte (a counted text is an int32 count, 4-aligned,
// and that many bytes):
//   header  int64 version 4; int16 MIN, MAX, DEFAULT, LENGTH; double FUZZ;
//           byte TYPE (N C P I J, blank for a format without ranges);
//           int32 row count
//   rows    START (16), END (16), LABEL (40) counted texts; double MULT;
//           PREFIX (2) counted text; bytes FILL, NOEDIT (0 or 1), SEXCL,
//           EEXCL; HLO (11) counted text; bytes DECSEP, DIG3SEP; DATATYPE (8)
//           and LANGUAGE (8) counted texts
// A row holds what the format control data set keeps of one range
// (yol/formats/format_control.h), texts blank-padded to their widths. The format's
// name is the member's name.
//
// Methods (besides those of YOL.FORMAT and the control data-set methods):
//   3544 load    closes and submits the control data set of the formats read
//                so far, then loads as YOL.FORMAT does
//   899  write   510 item store (type 17), 138 member name, 478 member number
//                (int32, default 0), continued through items 174: saves the
//                loaded format as that member, replacing it whole
//   136  read    510, 138, 478, 139 (context, unused by this host): adds the
//                rows of a stored format to the open control data set (opening
//                one in WORK first); members above 0x7FFF bytes are read
//                record by record (`restore`), others whole (`mini_restore`)
//   163  restore, 3545 mini_restore  [0] item store, [1] member name,
//                [2] member number, [3] context: both give the same rows
//   4    delete  closes and submits the control data set, then deletes
// FMTNAME, by one rule for both ways of reading: the member name without its
// leading "@" and then its leading "$", passed through the host's translation
// table 2, blank-padded to 32. Stored counts are bounded: texts longer than
// their fields are cut to them, a negative count answers 0x80122018, a member
// that ends inside a value 0x80000000.
#pragma once
#include <cstdint>

constexpr int64_t kStoredFormatVersion = 4;
// Members up to this size are read whole.
constexpr int32_t kWholeMemberLimit = 0x7FFF;
