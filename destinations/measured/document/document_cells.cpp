// The measured values of MEASURED.DOC's events (set_measured), its stacked
// cells and its captions.
#include <vector>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/measured/document/document.h"

namespace {
// The current table and environment of the generic document.
Object* current_object(Object* self, int16_t id) {
  // A failed send and a nonzero status left in the item both give null, so callers need to test
  // only the pointer.
  AttributeItem it = item_of(id, ty::object);
  return failed(send(self, sel::get_attrs, it)) || it.status != 0 ? nullptr : it.v.obj;
}

// An absent item counts as false: a stacked cell without no_bracket gets its environment events.
bool flag_in(int32_t count, AttributeItem* items, int16_t id) {
  const AttributeItem* it = gen_find_item(count, items, id);
  return it && item_int(*it) != 0;
}

AttributeItem carried(int32_t count, AttributeItem* items) { return gen_continue(count, items); }
}  // namespace

// Each item of a measured id goes into its slot of the override block,
// marked as a value set for the events that follow; other ids are ignored.
YOL_METHOD(measdoc_set_measured) {
  TraceGuard trace(self, context, selector);
  MeasuredDocData* d = meas_doc(self);
  if (!d) return st::bad_item;
  for (int32_t i = 0; i < count && items; ++i) {
    const int32_t slot = meas_override_slot(items[i].id);
    if (slot < 0) continue;
    // The two justifications are kept as a single byte, the low eight bits of the item's integer;
    // the other values stay 32-bit integers.
    const bool byte = items[i].id == attr::horizontal_justify || items[i].id == attr::vertical_justify;
    AttributeItem value = byte ? item_bits(attr::name, ty::byte, static_cast<uint8_t>(item_int(items[i])), 0)
                               : item_i32(attr::name, item_int(items[i]));
    // Slots this call does not name keep their earlier values, and a repeated id leaves its last
    // value.
    d->overrides[slot] = value;
  }
  return 0;
}

// The parent gets the event first in every case. Only a caption with text and position 'T' is then
// drawn as a table of one row and one cell.
YOL_METHOD(measdoc_caption_start) {
  TraceGuard trace(self, context, selector);
  send_to(self, context->parent, selector, meas_items(count, items));
  Items in(count, items);
  if (in.text(attr::cell_text).empty() || gendoc_data(self)->caption_position != 'T') return 0;
  send(self, sel::table_start, meas_items(count, items));
  send(self, sel::row_start);
  send(self, sel::format_cell, meas_items(count, items));
  send(self, sel::row_end);
  send(self, sel::table_end);
  return 0;
}

// From here until the cell ends, put_string, break_line and href write to the receiver that the
// table's cell_start returns.
YOL_METHOD(measdoc_stacked_cell_start) {
  TraceGuard trace(self, context, selector);
  MeasuredDocData* d = meas_doc(self);
  Object* table = current_object(self, attr::current_table);
  if (!d || !table) return 0;
  if (!flag_in(count, items, attr::no_bracket))
    send(self, sel::env_start, item_i32(attr::element_kind, sel::cell_start), carried(count, items));
  // Built after env_start, so that the environment read here is the one current once that event
  // has run.
  AttributeItem start[4] = {item_obj(attr::environment, current_object(self, attr::environment)),
                            item_list(attr::resolved, d->overrides, kEnvSlots), item_obj_out(attr::result_object),
                            carried(count, items)};
  if (!failed(send(table, sel::cell_start, std::span(start)))) d->cell_receiver = start[2].v.obj;
  return 0;
}

// Closes in the reverse order of the start: cell first, then environment. Both calls must get the
// same no_bracket value, or env_start and env_end do not pair.
YOL_METHOD(measdoc_stacked_cell_end) {
  TraceGuard trace(self, context, selector);
  MeasuredDocData* d = meas_doc(self);
  Object* table = current_object(self, attr::current_table);
  if (!d || !table) return 0;
  send(table, sel::cell_end, meas_items(count, items));
  // With no receiver, later text and breaks become "bodytbl" and "line" events again.
  d->cell_receiver = nullptr;
  if (!flag_in(count, items, attr::no_bracket))
    send(self, sel::env_end, item_i32(attr::element_kind, sel::cell_start), carried(count, items));
  return 0;
}

// With values A, B and C, the first and last flagged, the two value methods send: break after A,
// text B, break, text C. The text of A is not sent here.
YOL_METHOD(measdoc_stacked_value_start) {
  TraceGuard trace(self, context, selector);
  if (!flag_in(count, items, attr::first_stacked_value)) send(self, sel::put_string, meas_items(count, items));
  return 0;
}

YOL_METHOD(measdoc_stacked_value_end) {
  TraceGuard trace(self, context, selector);
  if (!flag_in(count, items, attr::last_stacked_value)) send(self, sel::break_line);
  return 0;
}
