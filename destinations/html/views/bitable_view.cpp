// HTML.BITABLE_VIEW: the generic report-model table view, whose HTML table
// always takes the adapter's table setting (371) and is justified as the
// table's data says ("just", "vJust").
#include <algorithm>
#include <cstring>
#include <string_view>

#include "destinations/generic/include/report/bitable_view_data.h"
#include "destinations/html/classes.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace {
BitableViewData* data(Object* self, ClassRecord* context) { return data_of<BitableViewData>(self, context); }

// The parent's setup runs first and the flag is cleared only when it succeeds, so the 0 replaces
// whatever that setup left there. On failure the flag is untouched and the parent's status is
// returned.
Status bitable_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector,
                     std::span<AttributeItem>(items, static_cast<size_t>(std::max(count, 0))));
  if (!failed(s)) data(self, context)->body_break_flag = 0;
  return s;
}

// A one-byte scalar of the view's data object; 0 when the data has none.
Status justification(BitableViewData* d, const char* name, int16_t id, AttributeItem* out) {
  const OutputInterface& io = d->cell.base.view.interface_copy;
  AttributeItem key = item_of(attr::scalar_name, ty::handle);
  key.v.ptr = yolv::yolstxt(io.string_manager, name, static_cast<int32_t>(std::strlen(name)));
  AttributeItem value = item_of(attr::scalar_value, ty::byte);
  Status s = send(io.data, sel::scalar_get, key, value);
  *out = item_of(id, ty::byte);
  // An answer of another type counts as 0, so the byte union member is read only when it is the
  // one in use. The item is filled in even when the send failed, so the caller has to test the
  // status before using it.
  out->v.b = value.type == ty::byte ? value.v.b : 0;
  return s;
}

// A null style gives an empty name. The recorded length is clamped to 0..kStyleNameLength, so a
// negative length gives an empty view and an oversized one stops at the limit; the view points
// into the record and does not outlive it.
std::string_view style_name(const StyleRecord* style) {
  if (!style) return {};
  return {style->name, static_cast<size_t>(std::clamp<int16_t>(style->name_length, 0, kStyleNameLength))};
}

// Items: 0 out the heading-open flag, 1 the after-caption style record, 2 the
// table style record, 3 the continuation flag.
Status bitable_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  BitableViewData* d = data(self, context);
  Items in(count, items);
  // Three items are enough because the continuation flag, item 3, is not read here.
  if (in.size() < 3) return st::bad_item;
  // The heading-open flag is answered before the lookups, so it is 0 even when one of them fails
  // and no table is started.
  answer_i32(in[0], 0);
  const auto* table_style = static_cast<const StyleRecord*>(in[2].v.ptr);
  AttributeItem just{}, vjust{};
  Status s = justification(d, "just", attr::horizontal_justify, &just);
  // The two lookups run in order, and the first failure returns before the table is opened.
  if (failed(s) || failed(s = justification(d, "vJust", attr::vertical_justify, &vjust))) return s;
  AttributeItem setting = item_of(attr::ts, ty::i32);
  if (failed(s = send(d->cell.base.view.adapter, sel::get_attrs, setting))) return s;
  // Without a table style the name is empty and the override style is null, but the table is still
  // started.
  return send(d->document, sel::table_start, just, vjust, item_text(attr::style, style_name(table_style)),
              item_i32(attr::repeat_columns, d->heads.row_heading_columns), item_i32(attr::ts, item_int(setting)),
              item_i32(attr::page_setting_2, d->heads.row_heading_columns + d->heads.column_heading_rows),
              item_obj(attr::override_style, table_style ? table_style->style : nullptr));
}

constexpr Method kMethods[] = {
    {sel::setup, bitable_setup, Bind::instance},
    {sel::pre_table, bitable_pre_table, Bind::instance},
};
const char* const kModules[] = {"QUVHTM  "};
}  // namespace

// The instance size is that of the generic data, as this view keeps no fields of its own.
Status htmbitv(ClassRequest* request) {
  return setup_class(
      request,
      {"HTML", "BITABLE_VIEW", "GENDOC.BITABLE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(BitableViewData)), 1},
      kMethods);
}
