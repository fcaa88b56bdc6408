// The host's format procedure, as far as the system calls it: it reads a
// format control data set and rebuilds the user formats that the data set
// describes in the format catalog WORK.FORMATS; and the one submitted step
// that runs it, "PROC FORMAT CNTLIN=library.member".
//
// The control data set. One observation per range, in the variables FMTNAME,
// START, END, LABEL (character), MIN, MAX, DEFAULT, LENGTH, FUZZ (numeric),
// PREFIX (character), MULT (numeric), FILL (character), NOEDIT (numeric),
// TYPE, SEXCL, EEXCL, HLO, DECSEP, DIG3SEP, DATATYPE and LANGUAGE (character).
// FMTNAME and START are required, every other variable may be missing (a
// missing number counts as 0, a missing text as blanks). Consecutive
// observations with one FMTNAME and TYPE make one format; the format-level
// values (the four lengths, FUZZ, TYPE and the format letters of HLO) come
// from its first observation.
//   FMTNAME  the name; leading "@" and "$" are dropped (TYPE says the kind)
//   TYPE     N numeric format, C character format, P picture format,
//            I numeric informat, J character informat; blank: C when FMTNAME
//            begins with "$" (after any "@"), else N
//   START, END  the range; an END that is blank is the START. Numeric kinds
//            read them as numbers ("." and ".A" ... ".Z", "._" are missing values)
//   SEXCL, EEXCL  "Y" excludes the start or the end
//   LABEL    the label: a format text with HLO letter F; a picture with its
//            PREFIX, MULT, FILL, DIG3SEP, DECSEP, NOEDIT, DATATYPE (DATE, TIME
//            or DATETIME) and LANGUAGE for TYPE P; a number for TYPE I; "_SAME_"
//            and "_ERROR_" are the special labels; text otherwise
//   HLO      format letters S (not sorted), M (multilabel: a row with the same
//            range as the row before adds a label to it), R (round), U, J;
//            range letters O (the OTHER label), L (start LOW), H (end HIGH),
//            F (format label), I (accepted, implied by TYPE I); N: the format
//            has no ranges (the row adds none). Other letters are refused.
//
// A format is written as one catalog entry of catalog WORK.FORMATS, of member
// type "FORMAT  ", "FORMATC ", "INFMT   " or "INFMTC  ", in the records that
// the user-format reader takes (record 1 the header, 2 one per range, 3 the
// OTHER label), followed by a stamp record (kFormatStampRecord): the host
// date-time of the write as a big-endian double, strictly increasing within
// the run, so that a format written again is told apart from its earlier self.
//
// Completion codes, as the host reports a step: 0 every format was written,
// 4 written with warnings, 8 a format or the whole data set failed. Each
// format written gets a NOTE line, each failure an ERROR line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

namespace fproc_st {
// Submitted text that is not the one step this host runs.
constexpr Status refused = st::make(0x8001D840u);
}  // namespace fproc_st

namespace fproc_completion {
constexpr int32_t ok = 0;
constexpr int32_t warning = 4;
constexpr int32_t error = 8;
}  // namespace fproc_completion

constexpr int32_t kFormatStampRecord = 4;

// Runs the format procedure over the control data set library.member (an
// empty library: WORK). Answers lib_st::bad_name, with nothing read, when the
// names break the library and member rules; else 0, the outcome being
// *completion.
Status host_format_cntlin(std::string_view library, std::string_view member, int32_t* completion);

// Runs submitted statements. The only step accepted is
//   PROC FORMAT CNTLIN=name ;  [RUN ;]
// (words in any case; the semicolons may be left out; name is library.member
// or a member of WORK, both by the library and member name rules). Anything
// else is refused: an ERROR line, completion 8 and fproc_st::refused; nothing
// runs.
Status host_run_submitted(std::string_view text, int32_t* completion);

// The catalog entry of a format name: the entry name (the name without its
// leading "@" and "$", upper case) and its 8-character member type. False for
// a name that leaves no valid entry name.
bool host_format_entry(std::string_view format, std::string* entry, std::string* type);

// The stamp of a format's catalog entry in library.catalog: its stamp record,
// or 0 for an entry written without one. st::entry_not_found when there is no
// such entry; file_st statuses when the catalog cannot be read.
Status host_format_stamp(std::string_view library, std::string_view catalog, std::string_view format, double* stamp);
