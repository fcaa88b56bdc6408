// The steps the tree, listing, graph-segment, graph and report views share.
#include "destinations/datasets/views/ds_view.h"

#include <algorithm>
#include <cstring>

#include "host/classes/methods.h"
#include "host/parsing/names.h"
#include "yol/include/yol_services.h"

// Carries a view through its life with a data set, with DsViewState as the shared memory between
// the steps. The request is taken first and kept if a later call brings none; ds_view_open then
// opens or joins the data set and builds the variable list, which ds_view_define extends and
// ds_view_write uses for each observation. Defining does not check the request, so it must follow
// a successful open. Failures set flags that silence later writes and decide how ds_view_delete
// closes and releases the request.
void ds_view_take_request(DsViewState* st, int32_t count, AttributeItem* items) {
  Items in(count, items);
  AttributeItem* list = in.find(attr::reader_items);
  if (list && list->type == ty::list && list->v.counted.len > 0 && list->p.items[0].type == ty::pointer &&
      list->p.items[0].v.ptr) {
    st->request = static_cast<DataSetRequest*>(list->p.items[0].v.ptr);
    st->nested = list->v.counted.len > 1 && item_int(list->p.items[1]) == 1 ? 1 : 0;
  }
}

std::string ds_handle_text(Object* strings, StringHandle handle, size_t limit) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || !strings || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, std::min(static_cast<size_t>(length), limit));
}

Status ds_view_open(Object* view, Object* adapter, DsViewState* st, std::string_view label, int32_t own) {
  DataSetRequest* r = st->request;
  if (!adapter || !r) return st::bad_item;
  // Set before the opening is tried, so a failed open also counts as having reached the data set
  // when the view is deleted.
  st->defined = 1;
  // An open handle whose external is 1 came with the request and is not yet used, so it does not
  // count as joined.
  st->joined = r->handle && r->external != 1 ? 1 : 0;
  if (!r->handle) {
    if (host_nameblock_label(&r->block).empty() && !label.empty())
      host_nameblock_set_label(&r->block, label.substr(0, nameblock::label_max));
    if (Status s = ds_open_data_set(adapter, view, r); failed(s)) return s;
    if (st->nested) r->opened_by_nested = 1;
  }
  st->keep_open = ds_keeps_open(r) ? 1 : 0;
  return ds_common_variables(adapter, r, own, &st->list);
}

Status ds_view_define(DsViewState* st, const DsVariable& v, int32_t bind, uintptr_t where) {
  return ds_define_variable(st->request->handle, st->list, v, bind, where);
}

Status ds_define_variable(DsHandle handle, DsVarList* list, const DsVariable& v, int32_t bind, uintptr_t where) {
  // The descriptor below points into this string, so it must live until xvxputd has returned.
  const std::string name = znamfix(zname_option_mode(), std::string(v.name)).substr(0, 32);
  VariableDescriptor d;
  xvnamei(&d);
  d.type = v.numeric ? ds_type::numeric : ds_type::character;
  d.length = v.length;
  d.name = name.data();
  d.name_length = static_cast<int16_t>(name.size());
  // A label that only repeats the name, as given or as converted, is left empty.
  const std::string_view label = v.label == v.name || v.label == name ? std::string_view() : v.label;
  d.label = label.data();
  d.label_length = static_cast<int16_t>(std::min<size_t>(label.size(), nameblock::label_max));
  d.format = v.format.data();
  d.format_length = static_cast<int16_t>(v.format.size());
  d.format_width = v.format_width;
  d.format_decimals = v.format_decimals;
  return xvxputd(handle, list, &d, bind, where, v.length, 0);
}

Status ds_view_write(DsViewState* st, const void* buffer) {
  DataSetRequest* r = st->request;
  // Having nothing to write to counts as success, so callers need not test the flags first.
  if (!r || !r->handle || !st->list || st->stopped || st->failed_bind) return 0;
  Status s = xvxput(r->handle, st->list, buffer);
  return failed(s) ? s : xoxadd(r->handle, nullptr);
}

void ds_view_used_handle(DsViewState* st) {
  // With -1 a later view counts as joining the data set, and ds_view_delete does not close the
  // handle.
  if (st->request && st->request->external != 0) st->request->external = -1;
}

void ds_view_refuse(DsViewState* st, Status s) {
  if (st->request && st->joined && ds_refuse_join(st->request, s)) {
    st->stopped = 1;  // nothing of this output is written; the data set stays open
    return;
  }
  if (st->request) ds_report_failure(st->request, s);
  st->keep_open = 0;
  // Besides stopping writes, this makes ds_view_delete release the entry with force, which
  // ds_view_stop does not ask for.
  st->failed_bind = 1;
}

void ds_view_stop(DsViewState* st, Status s) {
  if (st->request) ds_report_failure(st->request, s);
  st->keep_open = 0;
  st->stopped = 1;
}

Status ds_view_delete(Object* self, ClassRecord* context, DsViewState* st, Object* adapter) {
  DataSetRequest* r = st->request;
  if (!r || !adapter) return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  // The entry, like failed_bind below, is copied out before the root's delete, because both are
  // needed after it and the state belongs to the view being deleted.
  SelectionEntry* entry = r->entry;
  // A view that never reached its data set leaves the request as it was; a
  // kept data set stays open: the next output object appends to it.
  if (!ds_view_hands_back(self, r, st->nested, st->defined, st->keep_open))
    return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  ds_end_nested(r);  // the outputs nested in this one end with its data set
  if (r->handle && r->external != -1) ds_close_data_set(adapter, r);
  const bool failed_bind = st->failed_bind != 0;
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  // If the root's delete fails, the entry is not released.
  if (failed(s)) return s;
  // A request whose data set could not be made is released, MATCH_ALL or
  // not: it was reported once, and no name is used up by it.
  return failed_bind ? send(adapter, sel::sel, item_ptr(dsitem::release_entry, entry), item_i32(dsitem::force, 1))
                     : send(adapter, sel::sel, item_ptr(dsitem::release_entry, entry));
}

void ds_fill_text(char* slot, int32_t width, std::string_view text) {
  if (width <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(width));
  // Skipped for an empty text, whose data pointer may be null; the padding then blanks the whole
  // slot. No terminator is written.
  if (n) std::memcpy(slot, text.data(), n);
  std::memset(slot + n, ' ', static_cast<size_t>(width) - n);
}
