// DS.ODA, the data-set destination's adapter: its instance data, the
// data-set request it keeps per selection entry, the path-level records, and
// the routines its files and views share.
//
//   oda.cpp               the class: presentation, dataset, term, printit, delete
//   add_output.cpp        binding an output object to a view and its request
//   requests.cpp          releasing a request or naming its next data set; the macro variable
//   common_variables.cpp  path levels (dirf), the common variables (gvar), opening, announcing
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/oda/include/oda.h"
#include "host/stores/dataset_face.h"
#include "host/classes/methods.h"
#include "yol/include/output_paths.h"
#include "yol/include/routing_records.h"

// A copy of a path level's value that one data set carries as a variable.
struct PathRecord {
  PathRecord* next;      // towards the top (a request's copies: the next copy)
  PathRecord* previous;  // towards the bottom
  int16_t name_length;   // 0: unnamed, named _Group<level>_
  char name[33];
  int32_t level;  // the stack depth it was pushed at (1: the bottom)
  double number;
  int16_t length;  // character records: the variable's length
  uint8_t numeric;
  char* text;  // `length` bytes after the record
};

struct DataSetRequest {
  DataSetRequest* next;  // the open-request chain
  DataSetRequest* previous;
  DataSetNameBlock block;
  char* quoted;            // the current quoted name (requested length + 20 of room)
  int32_t quoted_length;   // 0: none
  const char* requested_quoted;  // the quoted name as requested
  int32_t quoted_requested;
  DsHandle handle;  // 0 while closed
  SelectionEntry* entry;
  char* options;  // NUL-terminated, or null
  char library[8];
  int16_t member_length;
  char member[32];
  Object* live_view;
  int16_t macro_length;
  char macro[33];
  int64_t start;  // -2 until the first MATCH_ALL renaming
  int32_t completed;
  int32_t external;  // 1: the handle came with the request; -1 once a view used it
  int32_t match_all;
  // The requested name's parts (set at the first renaming): the base is its
  // first base_length bytes, the extension ext_length bytes from ext_offset.
  int32_t base_length;
  int32_t ext_offset;
  int32_t ext_length;
  PathRecord* copies;
  int32_t summary;
  DsVarList* list;  // the live view's descriptor list
  int32_t reported;  // a failure of its data set was logged: its close says no more
  // Views of outputs routed to the request while the live view's output was
  // open: they write into its data set and end before the request does.
  Object** nested;
  int32_t nested_count;
  int32_t nested_room;
  int32_t opened_by_nested;  // a nested view opened the data set the live view had not reached
};

struct DsOdaData : OdaData {
  double run;
  Object* by_view;
  PathRecord* bottom;
  PathRecord* top;
  PathRecord* by_position;
  int32_t by_variables;
  int32_t levels;
  int32_t by_levels;
  DataSetRequest* open_chain;
  char procedure[8];
  int32_t clearing;  // the server is dropping every entry: releases do not ask it to
  int32_t open_data_sets;  // data sets open in the task's sub-context, which ends with the last
};

inline DsOdaData* ds_oda(Object* adapter) {
  return reinterpret_cast<DsOdaData*>(reinterpret_cast<char*>(adapter) + sizeof(Object));
}

// Messages of table 580 the destination writes.
namespace dsmsg {
constexpr int32_t table = 580;
constexpr int32_t bad_split = 49;
constexpr int32_t wrong_format = 60;
constexpr int32_t macro_failed = 72;
constexpr int32_t run_label = 182;
constexpr int32_t listing = 183;
constexpr int32_t by_without_persist = 184;
constexpr int32_t proc_label = 185;
constexpr int32_t duplicate = 390;
}  // namespace dsmsg

// Items of the adapter's sel: the entry to release, and releasing a MATCH_ALL
// request too (the registry's ids 442 and 573).
namespace dsitem {
constexpr int16_t release_entry = attr::close_it;
constexpr int16_t force = attr::delete_principal;
}  // namespace dsitem

// The persist mode of an entry.
namespace persist {
constexpr int32_t none = 0;
constexpr int32_t run = 1;
constexpr int32_t proc = 2;
}  // namespace persist

// Path-level flags the destination reads and sets.
namespace dspath {
constexpr uint32_t carries_variable = 0x10;
constexpr uint32_t numeric = 0x20;
constexpr uint32_t label_value = 0x40;
constexpr uint32_t announced_mask = 0x2001;
constexpr uint32_t announced_level = 0x2000;
constexpr uint32_t announced = 0x20000;  // already announced as a data set
}  // namespace dspath

Object* ds_server(const DsOdaData* d);

// Methods of DS.ODA kept in their own files.
Status ds_add_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);
Status ds_sel_method(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);

// requests.cpp
// Releases an entry's request, or (MATCH_ALL without force) names its next
// data set; with `remove`, the server drops the entry after a release.
Status ds_release_or_rename(Object* adapter, SelectionEntry* entry, bool force, bool remove);
// Logs, once per request, that its data set cannot be written and why.
void ds_report_failure(DataSetRequest* r, Status s);
// The data set's name as the log gives it: lib.member or "path".
std::string ds_data_set_name(const DataSetRequest* r);
// An output joining a data set kept open whose columns are not the data
// set's variables (a new one after observations, or one of another type) is
// left out of it, with an ERROR: the data set stays open for the next
// output. Answers whether `s` is such a refusal, logged.
bool ds_refuse_join(const DataSetRequest* r, Status s);
// Whether a view's data set stays open for the next output: not for MATCH_ALL,
// nor for a selection whose path counts its matches.
bool ds_keeps_open(const DataSetRequest* r);
// The view of an output nested in the live view's output joins the request:
// kept with it (failure: out of memory), and let go at its end.
Status ds_add_nested(Object* adapter, DataSetRequest* r, Object* view);
// At a view's end: it is the live view no more, or no more a nested one.
// Answers whether the view closes the data set and hands the request back:
// never a nested view, nor one that reached no data set while no nested view
// opened one; else unless the data set is kept open for the next output.
bool ds_view_hands_back(Object* view, DataSetRequest* r, bool nested, bool defined, bool keep_open);
// Ends the nested views still open (before the request's data set closes).
void ds_end_nested(DataSetRequest* r);
// Closes a request's data set when it is open and not the caller's own.
void ds_close_data_set(Object* adapter, DataSetRequest* r);
// Sets the request's macro variable (list or summary form).
void ds_set_macro(Object* adapter, DataSetRequest* r);
void ds_unlink_open(DsOdaData* d, DataSetRequest* r);
void ds_free_copies(Object* adapter, DataSetRequest* r);
// Frees a request: its copies, its options parsed into the block, its storage.
void ds_free_request(Object* adapter, DataSetRequest* r);

// common_variables.cpp
// Opens the request's data set in a sub-context of the view's task.
Status ds_open_data_set(Object* adapter, Object* view, DataSetRequest* r);
// Announces the data set for the output's path levels, by the name it was
// written to.
Status ds_announce(Object* adapter, DataSetRequest* r, const OutputPathNode* path);
// The common variables: a descriptor list for `own` more variables with
// _Proc_, _Run_ and the path-level variables defined.
Status ds_common_variables(Object* adapter, DataSetRequest* r, int32_t own, DsVarList** list);
Status ds_dirf(Object* adapter, int32_t selector, const OutputPathNode* level);
void ds_empty_levels(Object* adapter);
