// What the destination's views other than the table view share: the request
// a view is bound to, opening or joining its data set with the common
// variables first, defining a variable, writing an observation, and the end
// of a view (the data set kept open for the next output, or closed and the
// request handed back to the adapter).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/datasets/adapter/ds_oda.h"
#include "host/core/attribute.h"
#include "yol/include/string_manager.h"

struct DsViewState {
  DataSetRequest* request;
  DsVarList* list;
  int16_t keep_open;
  int16_t defined;      // the view reached its data set
  int16_t failed_bind;  // the data set could not be opened or described
  int16_t stopped;      // an observation failed: no more are written
  int16_t joined;       // the data set was open already (kept by an earlier output)
  int16_t nested;       // its output is nested in the live view's: it never ends the data set
};

// The request add_output hands a view in the first element of item 129, or
// the one the view kept; a second element 1 says the output is nested.
void ds_view_take_request(DsViewState* st, int32_t count, AttributeItem* items);

// The text of a string handle, at most `limit` characters.
std::string ds_handle_text(Object* strings, StringHandle handle, size_t limit);

// Opens the request's data set (with `label` when its block has none yet)
// unless it is open, sets the keep-open flag and defines the common
// variables for `own` more.
Status ds_view_open(Object* view, Object* adapter, DsViewState* st, std::string_view label, int32_t own);

// A variable: numeric (length 8 unless given) or character, bound to an
// address or to an offset into the buffer of each observation.
struct DsVariable {
  std::string_view name;
  bool numeric = false;
  int32_t length = 8;
  std::string_view label;
  std::string_view format;
  int16_t format_width = 0;
  int16_t format_decimals = 0;
};
Status ds_view_define(DsViewState* st, const DsVariable& v, int32_t bind, uintptr_t where);
Status ds_define_variable(DsHandle handle, DsVarList* list, const DsVariable& v, int32_t bind, uintptr_t where);

// One observation from the bound values (offsets into `buffer`).
Status ds_view_write(DsViewState* st, const void* buffer);

// The end of a setup that reached its data set: a handle that came with the
// request is now used.
void ds_view_used_handle(DsViewState* st);

// A failure to reach or describe the data set: reported once; the view then
// writes nothing and its end abandons what it began. A joined data set whose
// variables are not the output's stays open for the next output.
void ds_view_refuse(DsViewState* st, Status s);

// A failed observation: reported once; the view writes no more and its data
// set is not kept open.
void ds_view_stop(DsViewState* st, Status s);

// A view's delete: the root's delete, closing the data set and handing the
// request back to the adapter unless it is kept open for the next output.
Status ds_view_delete(Object* self, ClassRecord* context, DsViewState* st, Object* adapter);

// A text into a fixed slot: cut at the slot's width, blank-padded.
void ds_fill_text(char* slot, int32_t width, std::string_view text);
