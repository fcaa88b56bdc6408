// The format control data set of a user format: one observation per range,
// in the 21 variables that the host's format procedure reads, written from the
// range records of a loaded format (yol/formats/user_format.h) and submitted as
// "PROC FORMAT CNTLIN=library.member" so that the host rebuilds the format.
//
// Methods of YOL.FORMAT, inherited by the classes derived from it; their
// state is the CntlinState in the YOL.FORMAT level (user_format_cntlin):
//   3553 open_cntlin   [0] library (counted text; empty: WORK), [1] member
//                      (counted text; empty: a new name of its own), [2] out:
//                      type 7, the record buffer
//   3557 export_map    [0] the FormatRange (type 7; null for a format without
//                      ranges), [1] the record buffer (type 7), [2] int32 first-row flag
//   3554 write_cntlin  appends the record buffer as an observation
//   3555 close_cntlin  closes the data set
//   3556 submit_cntlin no items: submits the data set written, then deletes it;
//                      or 305 library and 306 member (counted texts, continued
//                      through items 174): submits that data set
// Calling order: open, per range export_map (first-row flag on the first
// only) and write, close, submit. After a failed write every later write
// answers 0x801222B9 at once and the close answers it once.
//
// The submitted statement is built only from names that keep the library and
// member rules (host/stores/libraries.h); other names fail with an ERROR line and
// lib_st::bad_name, and nothing is submitted. It goes to the session's
// document manager (`submit` 2614); a completion code above 4 answers
// 0x801222BA with the code as substitution 1.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/methods.h"
#include "host/stores/datasets.h"
#include "host/stores/libraries.h"

namespace cntlin_st {
constexpr Status write_failed = st::make(0x801222B9u);      // a row could not be written
constexpr Status procedure_failed = st::make(0x801222BAu);  // the format procedure's completion was above 4
}  // namespace cntlin_st

constexpr int32_t kCntlinVariables = 21;

// The record buffer: one slot per variable in the data set's order, texts
// blank-padded to their length, numbers as doubles; PREFIX and FILL take
// 8-byte slots so that the doubles after them stay aligned.
struct CntlinRecord {
  char fmtname[32];
  char start[16];
  char end[16];
  char label[40];
  double min;
  double max;
  double deflt;
  double length;
  double fuzz;
  char prefix[8];  // 2 used
  double mult;
  char fill[8];  // 1 used
  double noedit;
  char type;
  char sexcl;
  char eexcl;
  char hlo[11];
  char decsep;
  char dig3sep;
  char datatype[8];
  char language[8];
};
static_assert(sizeof(CntlinRecord) == 208);

// One control data set being written.
struct CntlinState {
  MemberDescriptor name;  // the data set (valid while `named`)
  int32_t named;
  CntlinRecord* record;  // from the object's pool; null when none is open
  DsHandle data_set;
  DsHandle transfer;
  int32_t write_failed;
  int32_t format_letters;  // HLO letters of the format itself, kept from the first row
};

// What the format classes read of the format that YOL.FORMAT has loaded,
// through its declared attributes.
struct LoadedFormat {
  std::string name;  // as loaded, prefixes included
  int64_t ranges;    // entries that `next` hands out
  int32_t kind;      // 1 numeric, 2 character, 3 picture
  int32_t default_length, max_length, min_length, format_length;
  double fuzz;
  bool informat, multilabel, not_sorted, round, option_u, option_j;
};
Status read_loaded_format(Object* self, LoadedFormat* format);

// A format name without its leading "@" and then its leading "$".
std::string_view format_name_without_prefixes(std::string_view name);

// The data of a class derived from YOL.FORMAT lies after the parent's, whose
// size YOL.FORMAT keeps to itself: the description reads it from the parent's
// class record and keeps the offset in the class's shared data. The given
// instance_size is the size of the derived level's own data. Bind the methods
// after it (bind_methods), as setup_class does.
Status describe_format_subclass(ClassRequest* request, ClassSpec layout, std::span<const Method> methods);
// The own data of the derived level that bound the running method.
void* format_level_data(Object* self, const ClassRecord* context);

// Binds the five methods to YOL.FORMAT, whose description declares
// sel::open_cntlin ... export_map.
void bind_cntlin_methods(ClassRequest* request);
