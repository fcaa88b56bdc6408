// DOCUMENT.BY_VIEW: the by-group values of a step, stored once for every
// output of the by-group. The root by view keeps the current group's row; the
// adapter asks this view (process_data with no items) before it stores each
// output, and the view writes the values as a new copy of the by-group pool's
// buffers member and tells the adapter its number (process_bygroup), which the
// output then refers to.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/document/tree_internal.h"
#include "destinations/document/helper/helper_internal.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/by_view.h"
#include "host/formats/formats.h"
#include "host/classes/methods.h"
#include "yol/include/data_records.h"

namespace {
ByViewData* data(Object* self, const ClassRecord* context) { return data_of<ByViewData>(self, context); }

// A value of the row: a number as a double (a shorter one widened first), a
// text counted; other types are not stored.
Status write_value(IsHandle member, const ColumnRecord* c, const uint8_t* row) {
  const uint8_t* at = row + c->row_offset;
  if (c->type == coltype::number) {
    double v = 0;
    if (c->width > 0 && c->width < 8) v = wzrftrc(at, c->width);
    else std::memcpy(&v, at, sizeof v);
    return xyswrit(member, "d", v);
  }
  if (!column_is_text(c)) return 0;
  int32_t length = 0;
  std::memcpy(&length, at - 4, 4);
  const char* text = reinterpret_cast<const char*>(at);
  if (column_is_varying(c)) std::memcpy(&text, at, sizeof text);
  else length = std::min(length, c->width);
  if (length < 0 || !text) length = 0;
  return xyswrit(member, "*c", length, text ? text : "");
}

Status write_buffers(const ByViewData* d, IsHandle store, int32_t* number) {
  IsHandle member = 0;
  const std::string name(docpool::buffers);
  *number = -1;
  Status s = make_system_item(store, &member, name.c_str(), number, is_kind::member);
  if (failed(s)) return s;
  s = xyswrit(member, "l", int64_t{4});
  for (int32_t i = 0; !failed(s) && i < d->prepared_count; ++i)
    s = write_value(member, d->by_vars[i].column, d->current_row);
  const Status c = xysclos(member, 0);
  return failed(s) ? s : c;
}

// The current group's values as a copy of its own for the next stored output.
Status store_values(ByViewData* d) {
  if (!d->current_row) return 0;
  Object* document = nullptr;
  std::string directory;
  OutputPathNode* path = nullptr;
  Status s = doc_adapter_place(d->view.adapter, &document, &directory);
  if (!failed(s)) s = doc_open_entry(document, directory, &path);
  if (failed(s)) return s;
  int32_t number = 0;
  s = write_buffers(d, path->root->container_dir, &number);
  const Status c = doc_close_entry(document, &path);
  if (!failed(s)) s = c;
  if (failed(s)) return s;
  return send(d->view.adapter, sel::process_bygroup, item_i32(attr::positional, number));
}

Status bv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  wobmth(self, context->parent, selector, count, items);  // a group without values stores none
  return 0;
}

// A delivery with rows makes its first row the current group (the root view
// keeps it); one of no rows ends the group; none at all stores the values.
Status bv_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  ByViewData* d = data(self, context);
  if (count < 1) return store_values(d);
  if (count >= 2 && items[0].v.ptr && item_int(items[1]) > 0)
    return wobmth(self, context->parent, selector, count, items);
  d->current_row = nullptr;
  return d->view.adapter ? send(d->view.adapter, sel::process_bygroup, item_i32(attr::positional, 0)) : 0;
}

constexpr Method kMethods[] = {
    {sel::setup, bv_setup, Bind::instance},
    {sel::process_data, bv_process, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docbyv(ClassRequest* request) {
  return setup_class(request, {"DOCUMENT", "BY_VIEW", "YOL.BY_VIEW", kModules, {}, sizeof(ByViewData), 3}, kMethods);
}
