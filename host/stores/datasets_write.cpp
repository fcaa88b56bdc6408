// Writing data sets: the rules of a variable, variable definitions bound to the
// caller's slots, and observations moved from the slots and appended.
#include <algorithm>
#include <cstring>

#include "host/core/big_endian.h"
#include "host/stores/datasets_internal.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/stores/library_names.h"

namespace {
// A format or informat name: empty, or an optional "$" and then a name by the
// library-name rule, at most ds_limit::format_name characters in all.
bool format_name(const std::string& text, bool* character) {
  *character = !text.empty() && text[0] == '$';
  // A lone "$" passes as a character format without a name.
  if (text.empty() || text == "$") return true;
  std::string upper;
  // The "$" counts towards the length limit but is taken off before the name rule: "$CHAR" counts
  // as 5 characters and "CHAR" is checked.
  return text.size() <= ds_limit::format_name && libname::field(text.substr(*character ? 1 : 0), 32, &upper);
}

// An empty name suits both types, but its width and decimals must still be in range. Any other
// name must begin with "$" exactly when the variable is character.
bool format_fits(const std::string& name, int16_t width, int16_t decimals, int8_t type) {
  bool character = false;
  if (!format_name(name, &character)) return false;
  if (!name.empty() && character != (type == ds_type::character)) return false;
  return width >= 0 && width <= ds_limit::format_width && decimals >= 0 && decimals <= ds_limit::decimals;
}

// Copies the descriptor's texts, so the caller may reuse them afterwards. Format names are put in
// upper case; the name and label keep their case.
Status variable_of(const VariableDescriptor& d, DsVariable* v) {
  if (!ds_counted_text(d.name, d.name_length, &v->name) || !ds_counted_text(d.label, d.label_length, &v->label) ||
      !ds_counted_text(d.format, d.format_length, &v->format) ||
      !ds_counted_text(d.informat, d.informat_length, &v->informat))
    return ds_st::bad_variable;
  v->format = upper_case(v->format);
  v->informat = upper_case(v->informat);
  v->type = d.type;
  v->length = d.length;
  v->format_width = d.format_width;
  v->format_decimals = d.format_decimals;
  v->informat_width = d.informat_width;
  v->informat_decimals = d.informat_decimals;
  return ds_check_variable(v);
}

// Zero bytes count as blank too, so a zero-filled slot tail is no lost text. An empty range is
// blank.
bool blank(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t c) { return c == ' ' || c == '\0'; });
}

// Moves one slot's value into the record; true when a character value was cut.
bool put_value(const DsVariable& v, const DsBinding& b, uint8_t* record) {
  auto* slot = static_cast<const uint8_t*>(b.slot);
  uint8_t* field = record + v.offset;
  if (v.type == ds_type::numeric) {
    double value;
    std::memcpy(&value, slot, sizeof value);
    be::store_double(field, value);
    return false;
  }
  // For length 5, a slot of 3 is padded with 2 blanks. A slot of 8 holding "ABCDEFGH" loses "FGH"
  // and reports a cut, while "ABCDE" and 3 blanks does not.
  size_t length = static_cast<size_t>(v.length), given = static_cast<size_t>(b.slot_length);
  size_t n = std::min(length, given);
  std::memcpy(field, slot, n);
  std::memset(field + n, ' ', length - n);
  // The size test must come first: with a shorter slot, given - length would wrap around to a huge
  // count.
  return given > length && !blank(slot + length, given - length);
}
}  // namespace

// Applies to new definitions and to variables read back from a file, so a tightened rule also
// makes existing files unreadable.
Status ds_check_variable(DsVariable* v) {
  // An upper-case form of another size means the name was not taken exactly as it stands, and it
  // is refused.
  if (!libname::field(v->name, ds_limit::name, &v->upper) || v->upper.empty() || v->upper.size() != v->name.size())
    return ds_st::bad_variable;
  // The numeric length of 2 to 8 is only an attribute; the record gives each number 8 bytes. An
  // unknown type fails here.
  bool length_ok = v->type == ds_type::numeric     ? v->length >= 2 && v->length <= 8
                   : v->type == ds_type::character ? v->length >= 1 && v->length <= ds_limit::character
                                                   : false;
  if (!length_ok || v->label.size() > static_cast<size_t>(ds_limit::label)) return ds_st::bad_variable;
  if (!format_fits(v->format, v->format_width, v->format_decimals, v->type) ||
      !format_fits(v->informat, v->informat_width, v->informat_decimals, v->type))
    return ds_st::bad_variable;
  return 0;
}

void xvnamei(VariableDescriptor* descriptor) {
  if (descriptor) *descriptor = VariableDescriptor{};
}

// Variables are defined in one round: once xvpute has set defined, no further transfer can start.
Status xvputi(DsHandle handle, int32_t count, int32_t /*reserved*/, DsHandle* transfer) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  if (!transfer || count < 0 || count > ds_limit::variables) return ds_st::bad_request;
  *transfer = 0;
  if (!ds->output || ds->defined || ds->transfer) return ds_st::bad_order;
  auto t = std::make_unique<DsTransfer>();
  t->dataset = handle;
  t->output = true;
  t->capacity = count;
  ds->transfer = *transfer = ds_transfers().add(std::move(t));
  return 0;
}

// Defines a variable and binds its slot in one call; the order of calls gives the variables their
// numbers. The slot must stay valid for every later xyvput.
Status xvputd(DsHandle transfer, const VariableDescriptor* descriptor, int32_t /*reserved*/, void* slot,
              int32_t slot_length) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(transfer, true, &t, &ds);
  if (failed(s)) return s;
  if (t->ended) return ds_st::bad_order;
  if (!descriptor || !slot) return ds_st::bad_request;
  if (size32(t->bindings.size()) >= t->capacity) return ds_st::too_many;
  // Kept apart until all checks pass, so a refused definition leaves no trace in the data set.
  DsVariable v;
  if (failed(s = variable_of(*descriptor, &v))) return s;
  if (slot_length < (v.type == ds_type::numeric ? 8 : 1)) return ds_st::bad_request;
  // Upper-case forms are compared, so "Age" and "AGE" are duplicates.
  if (std::any_of(ds->variables.begin(), ds->variables.end(), [&](const DsVariable& o) { return o.upper == v.upper; }))
    return ds_st::duplicate;
  // The size before the push is the new variable's index: 0 for the first, 1 for the second.
  t->bindings.push_back({size32(ds->variables.size()), slot, slot_length});
  ds->variables.push_back(std::move(v));
  return 0;
}

Status xvpute(DsHandle transfer) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(transfer, true, &t, &ds);
  if (failed(s)) return s;
  if (t->ended) return ds_st::bad_order;
  t->ended = true;
  ds->defined = true;
  // Offsets and the record must exist before xyvput can move a value.
  ds_lay_out(ds);
  s = ds->db->write_variables(ds->variables);
  // Kept, because the definitions cannot be ended twice; xoadd then answers this failure.
  if (failed(s)) ds->failure = s;
  return s;
}

// Only fills the record; xoadd stores it. Nothing is cleared between the two, so without a new
// xyvput the next xoadd stores the same values again.
Status xyvput(DsHandle transfer, int32_t /*reserved*/) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(transfer, true, &t, &ds);
  if (failed(s)) return s;
  if (!t->ended) return ds_st::bad_order;
  for (const DsBinding& b : t->bindings)
    if (put_value(ds->variables[static_cast<size_t>(b.variable)], b, ds->record.data())) ++ds->values_cut;
  return 0;
}

// Needs the definitions ended but no open transfer, as the record belongs to the data set.
Status xoadd(DsHandle handle) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  if (!ds->output || !ds->defined) return ds_st::bad_order;
  // After one failed write no more rows are tried, so the file never gets rows after a gap.
  if (failed(ds->failure)) return ds->failure;
  // Rows are numbered from 1, and the count rises only once the row is stored.
  Status s = ds->db->append(ds->observations + 1, ds->record);
  if (failed(s)) {
    ds->failure = s;
    return s;
  }
  ++ds->observations;
  return 0;
}

// Ends the transfer without asking whether xvpute was called.
Status xvputt(DsHandle transfer) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DsTransfer* t;
  DataSet* ds;
  Status s = ds_transfer_of(transfer, true, &t, &ds);
  if (failed(s)) return s;
  ds_end_transfer(*ds);
  return 0;
}
