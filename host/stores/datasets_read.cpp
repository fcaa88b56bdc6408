// Reading data sets: variables found by name or number, slots bound to them,
// and observations streamed one at a time into the slots.
#include <algorithm>
#include <cstring>

#include "host/core/big_endian.h"
#include "host/stores/datasets_internal.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/stores/library_names.h"

namespace {
// Copies no text: the name, label and format pointers refer to v's own strings, so they hold only
// while the data set keeps this variable where it is. number is the one-based position that xvgetd
// takes back.
void describe(const DsVariable& v, int32_t number, VariableDescriptor* d) {
  // Resetting first leaves no old values in members that are not set below.
  xvnamei(d);
  d->number = number;
  d->type = v.type;
  d->length = v.length;
  d->character_length = v.type == ds_type::character ? v.length : 0;
  d->name_length = static_cast<int16_t>(v.name.size());
  d->name = v.name.c_str();
  d->label_length = static_cast<int16_t>(v.label.size());
  d->label = v.label.c_str();
  d->format_length = static_cast<int16_t>(v.format.size());
  d->format = v.format.c_str();
  d->format_width = v.format_width;
  d->format_decimals = v.format_decimals;
  d->informat_length = static_cast<int16_t>(v.informat.size());
  d->informat = v.informat.c_str();
  d->informat_width = v.informat_width;
  d->informat_decimals = v.informat_decimals;
}

// Moves one value of the record into its slot: a double, or the characters cut
// to the slot and padded with blanks to its length.
void get_value(const DsVariable& v, const DsBinding& b, const uint8_t* record) {
  auto* slot = static_cast<uint8_t*>(b.slot);
  const uint8_t* field = record + v.offset;
  if (v.type == ds_type::numeric) {
    // A number takes 8 big-endian bytes in the record whatever v.length says. memcpy lets the slot
    // have any alignment.
    double value = be::load_double(field);
    std::memcpy(slot, &value, sizeof value);
    return;
  }
  size_t given = static_cast<size_t>(b.slot_length);
  // With v.length 5, a slot of 8 gets 5 characters and 3 blanks, and a slot of 3 gets the first 3
  // and no padding. No terminating zero is written.
  size_t n = std::min(static_cast<size_t>(v.length), given);
  std::memcpy(slot, field, n);
  std::memset(slot + n, ' ', given - n);
}

// Tells an unknown handle (ds_st::bad_handle) from an output data set (ds_st::bad_order); out is
// set only on success.
Status input_set(DsHandle handle, DataSet** out) {
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  if (ds->output) return ds_st::bad_order;
  *out = ds;
  return 0;
}
}  // namespace

// Direction is not checked, so names can also be looked up in an output data set. number is 0 when
// the name is well formed but not found.
Status xvfind(DsHandle handle, const char* name, int32_t length, int32_t* number) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  std::string text;
  if (!number || !ds_counted_text(name, length, &text)) return ds_st::bad_request;
  *number = 0;
  std::string upper = upper_case(text);
  // Comparing upper-case forms makes the search ignore case.
  auto it =
      std::find_if(ds->variables.begin(), ds->variables.end(), [&](const DsVariable& v) { return v.upper == upper; });
  if (it == ds->variables.end()) return ds_st::no_variable;
  *number = static_cast<int32_t>(it - ds->variables.begin()) + 1;
  return 0;
}

// The descriptor's texts point into the data set's variables. On an output data set they must be
// used before the next xvputd, which may move the variables.
Status xvname(DsHandle handle, int32_t number, VariableDescriptor* descriptor) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  if (!descriptor) return ds_st::bad_request;
  if (number < 1 || static_cast<size_t>(number) > ds->variables.size()) return ds_st::no_variable;
  describe(ds->variables[static_cast<size_t>(number) - 1], number, descriptor);
  return 0;
}

// Limits what xvgetd will bind. The selection cannot change while a reader is open, so it holds
// for all of that reader's bindings.
Status xvsele(DsHandle handle, const VariableSelection* selection) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds;
  Status s = input_set(handle, &ds);
  if (failed(s)) return s;
  if (!selection || (selection->count > 0 && !selection->numbers)) return ds_st::bad_request;
  if (ds->transfer) return ds_st::bad_order;
  // A negative count lifts the limit, since an empty selected vector means all variables.
  if (selection->count < 0) {
    ds->selected.clear();
    return 0;
  }
  // Built aside, so a bad number leaves the earlier selection in force. With 4 variables, the
  // numbers 2, 4, 2 give false, true, false, true. A count of 0 gives all false, which selects
  // nothing, unlike an empty vector.
  std::vector<bool> chosen(ds->variables.size(), false);
  for (int32_t i = 0; i < selection->count; ++i) {
    const int32_t n = selection->numbers[i];
    if (n < 1 || static_cast<size_t>(n) > chosen.size()) return ds_st::no_variable;
    chosen[static_cast<size_t>(n - 1)] = true;
  }
  ds->selected = std::move(chosen);
  return 0;
}

Status xvgeti(DsHandle handle, int32_t count, int32_t /*reserved*/, DsHandle* reader) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds;
  Status s = input_set(handle, &ds);
  if (failed(s)) return s;
  if (!reader || count < 0 || count > ds_limit::variables) return ds_st::bad_request;
  *reader = 0;
  // A data set has one open reader at a time; xvgett must end it before another starts.
  if (ds->transfer) return ds_st::bad_order;
  auto t = std::make_unique<DsTransfer>();
  t->dataset = handle;
  t->capacity = count;
  ds->transfer = *reader = ds_transfers().add(std::move(t));
  return 0;
}

// Only the descriptor's number is used; type and length come from the data set's own variable. The
// slot's address is kept, so the memory must outlive every xyvget on this reader.
Status xvgetd(DsHandle reader, const VariableDescriptor* descriptor, int32_t /*reserved*/, void* slot,
              int32_t slot_length) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(reader, false, &t, &ds);
  if (failed(s)) return s;
  if (t->ended) return ds_st::bad_order;
  if (!descriptor || !slot) return ds_st::bad_request;
  if (descriptor->number < 1 || static_cast<size_t>(descriptor->number) > ds->variables.size())
    return ds_st::no_variable;
  if (size32(t->bindings.size()) >= t->capacity) return ds_st::too_many;
  int32_t index = descriptor->number - 1;
  if (!ds->selected.empty() && !ds->selected[static_cast<size_t>(index)]) return ds_st::no_variable;
  bool numeric = ds->variables[static_cast<size_t>(index)].type == ds_type::numeric;
  // A numeric slot needs room for a whole double; a character slot may be shorter than the
  // variable.
  if (slot_length < (numeric ? 8 : 1)) return ds_st::bad_request;
  t->bindings.push_back({index, slot, slot_length});
  return 0;
}

// After this no slot can be added, and xyvget starts to work. Fewer bindings than announced are
// accepted.
Status xvgete(DsHandle reader) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(reader, false, &t, &ds);
  if (failed(s)) return s;
  if (t->ended) return ds_st::bad_order;
  t->ended = true;
  return 0;
}

// Moves to the next observation without needing a reader; xyvget then delivers its values.
Status xoget(DsHandle handle) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds;
  Status s = input_set(handle, &ds);
  if (failed(s)) return s;
  // Cleared first, so that after the end or a failure xyvget answers ds_st::bad_order and does not
  // deliver a stale record.
  ds->have_record = false;
  s = ds->engine_member ? engine_dataset_next(ds) : ds->db->next(static_cast<size_t>(ds->record_length), &ds->record);
  ds->have_record = s == 0;
  return s;
}

// Does not advance, so repeated calls deliver the same observation until the next xoget.
Status xyvget(DsHandle reader, int32_t /*reserved*/) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(reader, false, &t, &ds);
  if (failed(s)) return s;
  if (!t->ended || !ds->have_record) return ds_st::bad_order;
  for (const DsBinding& b : t->bindings)
    get_value(ds->variables[static_cast<size_t>(b.variable)], b, ds->record.data());
  return 0;
}

// Ends the reader whether or not xvgete was called.
Status xvgett(DsHandle reader) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(reader, false, &t, &ds);
  if (failed(s)) return s;
  ds_end_transfer(*ds);
  return 0;
}
