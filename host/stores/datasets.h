// Data sets: rows of variables kept in a member of type DATA of a library.
//
// A data set is the SQLite database <library directory>/<member, lower case>.ydat
// holding three tables: `dataset` (one row: layout version, label and
// observation count), `variables` (number, name, type 1 numeric or 2
// character, length, label, format and informat with their widths and
// decimals) and `observations` (one row per observation: its number and its
// record). An observation record holds the variables in order at fixed
// offsets: a numeric variable as an 8-byte big-endian double (all its bits, so
// the host's missing values keep their letter; the declared length 2 to 8 is
// kept as an attribute), a character variable as exactly `length` bytes.
//
// Writing. xoopen with ds_open::output writes a new version of the member into
// a private file beside it; only xoclose puts it in place, by renaming it over
// the member. A write that fails, is abandoned (xoclose with ds_close::discard)
// or is interrupted by the end of the process leaves the previous version, or
// no data set, never a half-written one. The order of the calls:
//   xoopen(&ds, &name, ds_open::output)
//   xvputi(ds, count, 0, &transfer)            begins count variable definitions
//   per variable: xvnamei(&d), fill d, xvputd(transfer, &d, 0, slot, slot length)
//   xvpute(transfer)                           ends the definitions
//   per observation: fill the slots, xyvput(transfer, 0), xoadd(ds)
//   xvputt(transfer), xomsg(ds), xoclose(ds, 0)
// A character slot longer than its variable is cut to the variable's length (a
// slot shorter than it is padded with blanks); cut values that were not blank
// are reported by xomsg. Numeric slots are 8-byte doubles.
//
// Reading streams the observations one at a time:
//   xoopen(&ds, &name, ds_open::input), xoinfo, xvfind, xvname, xvsele
//   xvgeti(ds, count, 0, &reader)
//   per variable wanted: xvgetd(reader, &d, 0, slot, slot length)  (d.number names it)
//   xvgete(reader)
//   while xoget(ds) == 0: xyvget(reader, 0), use the slots
//   xvgett(reader), xoclose(ds, 0)
// xoget answers the note ds_st::end after the last observation.
//
// Names. Variable names follow the library-name rule (a letter or "_", then
// letters, digits or "_"; up to 32 characters); trailing blanks are dropped,
// the case is kept, and two names are the same without regard to case. Every
// name and text reaches SQL only as a bound parameter.
//
// Handles (DsHandle) are numbers, never addresses: a closed or unknown handle
// answers ds_st::bad_handle. A transfer or reader belongs to its data set; the
// close of the data set ends it. Descriptors filled by xvname point into the
// data set's own texts, valid until its close.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/stores/libraries.h"
#include "host/core/status.h"

using DsHandle = uint64_t;  // 0: none

namespace ds_st {
constexpr Status no_variable = st::make(0x8001F82Du);   // no variable of that name or number
constexpr Status bad_handle = st::make(0x8001F8B1u);    // closed or unknown handle
constexpr Status bad_order = st::make(0x8001F8B2u);     // a call that does not fit the data set's state
constexpr Status bad_variable = st::make(0x8001F8B3u);  // a descriptor that breaks the rules
constexpr Status duplicate = st::make(0x8001F8B4u);     // a variable of that name exists already
constexpr Status too_many = st::make(0x8001F8B5u);      // more variables or bindings than announced
constexpr Status end = st::end_of_file;                 // 0x0001C00A: no further observation
constexpr Status unreadable = st::stream_unreadable;    // the file is no data set of this host
constexpr Status no_member = lib_st::no_member;         // the data set does not exist
constexpr Status in_use = lib_st::in_use;               // being written in this process already
constexpr Status not_writable = lib_st::not_writable;   // the library cannot be written
constexpr Status bad_request = lib_st::bad_request;     // arguments that make no sense
constexpr Status io_failed = lib_st::io_failed;         // the file system or database refused
}  // namespace ds_st

namespace ds_open {
constexpr int32_t input = 0x2000000;   // read the current version
constexpr int32_t output = 0x4000000;  // write a new version, put in place at the close
}  // namespace ds_open

namespace ds_close {
constexpr int32_t discard = 1;  // abandon a data set being written: the previous version stays
}

namespace ds_type {
constexpr int8_t numeric = 1;
constexpr int8_t character = 2;
}  // namespace ds_type

// Bounds of what a data set holds.
namespace ds_limit {
constexpr int32_t variables = 32767;
constexpr int32_t name = 32;          // characters of a variable name
constexpr int32_t label = 256;        // bytes of a label (variable or data set)
constexpr int32_t format_name = 32;   // characters of a format or informat name
constexpr int32_t character = 32767;  // length of a character variable
constexpr int32_t format_width = 32767;
constexpr int32_t decimals = 99;
}  // namespace ds_limit

// Codes of xoinfo.
namespace ds_info {
constexpr int32_t names = 1;          // library, member and label
constexpr int32_t observations = 2;   // value: the observation count
constexpr int32_t variables = 3;      // value: the variable count
constexpr int32_t record_length = 8;  // value: bytes of one observation in slots (8 per numeric)
constexpr int32_t library = 11;       // library, blank-padded
constexpr int32_t member = 12;        // member with its length
constexpr int32_t name_limit = 65;    // value: the longest variable name
constexpr int32_t label_limit = 66;   // value: the longest label
}  // namespace ds_info

struct DataSetInfo {
  int64_t value = 0;
  char library[8] = {};
  int16_t member_length = 0;
  char member[32] = {};
  int16_t label_length = 0;
  const char* label = nullptr;  // the data set's label, valid until it changes or the close
};

// A variable's description. xvnamei prepares one (no type, no texts); the
// caller fills what it defines. Texts are counted (pointer and length);
// lengths of 0 mean none (no label, no format).
struct VariableDescriptor {
  int32_t number;            // 1 for the first variable: xvname fills it, xvgetd reads it
  int8_t type;               // ds_type
  int32_t length;            // numeric 2 to 8, character 1 to 32767
  int32_t character_length;  // character variables: the length again (filled by xvname)
  int16_t name_length;
  const char* name;
  int16_t label_length;
  const char* label;
  int16_t format_length;
  const char* format;    // a name, "$" first for a character format; no width in it
  int16_t format_width;  // 0: the format's default
  int16_t format_decimals;
  int16_t informat_length;
  const char* informat;
  int16_t informat_width;
  int16_t informat_decimals;
  int32_t name_kind;  // 0: a name by the rule (the only kind this host keeps)
};

// Opens a data set named by a member descriptor of type DATA (a blank type
// means DATA; the library's default applies to a blank library). mode: ds_open.
Status xoopen(DsHandle* handle, const MemberDescriptor* name, int32_t mode);
// The same, with data-set options ("NAME=value" words separated by blanks)
// for the library's engine: a library of the default engine takes none
// (ds_st::bad_request), an engine answers its own status for a bad one.
Status host_dataset_open_options(DsHandle* handle, const MemberDescriptor* name, int32_t mode,
                                 std::string_view options);
// Opens a data set for output at a file of the caller's choosing (a quoted
// name: the user names the file, relative to the working directory); it has
// no library and its member is the file's stem.
Status host_dataset_open_file(DsHandle* handle, std::string_view file);
// Closes a data set: a data set being written is put in place (or abandoned
// with ds_close::discard); an open transfer or reader ends with it. A data set
// whose writing failed is abandoned and answers that failure.
Status xoclose(DsHandle handle, int32_t mode);
// Information by code (ds_info).
Status xoinfo(DsHandle handle, int32_t code, DataSetInfo* info);
// Sets the label of a data set being written (at most ds_limit::label bytes).
Status host_dataset_label(DsHandle handle, std::string_view label);
// Writes the data set's pending messages to the log and forgets them.
Status xomsg(DsHandle handle);

// Defining variables of a data set being written.
void xvnamei(VariableDescriptor* descriptor);
Status xvputi(DsHandle handle, int32_t count, int32_t reserved, DsHandle* transfer);
Status xvputd(DsHandle transfer, const VariableDescriptor* descriptor, int32_t reserved, void* slot,
              int32_t slot_length);
Status xvpute(DsHandle transfer);
// Moves the slots' values into the data set's observation record.
Status xyvput(DsHandle transfer, int32_t reserved);
// Appends the observation record as the next observation.
Status xoadd(DsHandle handle);
Status xvputt(DsHandle transfer);

// Describing the variables of an open data set.
Status xvfind(DsHandle handle, const char* name, int32_t length, int32_t* number);
Status xvname(DsHandle handle, int32_t number, VariableDescriptor* descriptor);

// Selecting the variables of an input data set that its readers may bind: the
// variable numbers listed (from 1), or every variable when the count is
// negative (as after xoopen). Refused while a reader is open; a number the
// data set does not have answers ds_st::no_variable and the selection stays.
struct VariableSelection {
  int32_t count;
  const int32_t* numbers;
};
Status xvsele(DsHandle handle, const VariableSelection* selection);

// Reading observations. xvgetd refuses a variable the selection left out
// (ds_st::no_variable).
Status xvgeti(DsHandle handle, int32_t count, int32_t reserved, DsHandle* reader);
Status xvgetd(DsHandle reader, const VariableDescriptor* descriptor, int32_t reserved, void* slot, int32_t slot_length);
Status xvgete(DsHandle reader);
// Reads the next observation into the data set's observation record.
Status xoget(DsHandle handle);
// Moves the values of the observation record into the bound slots.
Status xyvget(DsHandle reader, int32_t reserved);
Status xvgett(DsHandle reader);

// Handles open now (data sets, transfers and readers), for tests.
int32_t host_datasets_open_handles();
