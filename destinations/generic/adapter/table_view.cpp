// GENDOC.TABLE_VIEW: its class table, set-up, the lazy opening of the table on
// the first row, its closing at the view's deletion, and the helpers its files
// share.
#include "destinations/generic/include/adapter/gen_table.h"

#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/adapter/table_view_internal.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

// Runs a table view from set-up to deletion and sends the table's opening and closing events to
// the document object. Set-up fetches the document from the adapter, lets the parent build its
// records and collects them into the view's GenTable. The first row that has something to show
// sends startup, which opens the table, and table_started remembers this so that deletion closes
// what was opened. Each row is refreshed from the parent's records before it is formatted. The
// tview helpers turn string handles into text and build items for the other table-view sources.
GenTableViewData* gen_table_view_data(Object* view) { return data_of<GenTableViewData>(view, view->cls); }
GenTable* gen_table(Object* view) { return gen_table_view_data(view)->table; }

namespace tview {

AttributeItem style_object_item(Object* object, int32_t flag) {
  return item_obj(flag ? attr::override_no_cache : attr::override_style, object);
}

// Returns a copy, so the result does not depend on the store's buffer. A missing store, a null
// handle, a failed lookup and a length of zero or less all give an empty string.
std::string handle_text(Object* strings, StringHandle handle) {
  if (!strings || !handle) return {};
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolgstr(strings, handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

Status pool_text(Object* view, Object* strings, StringHandle handle, std::string_view* out) {
  *out = {};
  const std::string text = handle_text(strings, handle);
  // An empty text is a success without an allocation: out stays an empty view. A copied text has
  // no terminator, so readers must use the view's length.
  if (text.empty()) return 0;
  auto* copy = static_cast<char*>(pool_alloc(view->pool, static_cast<int64_t>(text.size())));
  if (!copy) return st::out_of_memory;
  std::memcpy(copy, text.data(), text.size());
  *out = {copy, text.size()};
  return 0;
}

// The order of kIds is the order of the texts array: 0 alternate text, 1 long description, 2
// abbreviation, 3 acronym. Texts that are empty are appended too.
void push_texts(std::vector<AttributeItem>& items, const CellTexts& texts) {
  constexpr int16_t kIds[] = {attr::alt_text, attr::long_desc, attr::abbrev, attr::acronym};
  for (int i = 0; i < 4; ++i) items.push_back(item_text(kIds[i], texts[static_cast<size_t>(i)]));
}

TemplateTexts template_texts(Object* templ) {
  TemplateTexts out;
  if (!templ) return out;
  // The answers are read back by index: 2 is the vertical justification and 3 to 6 are the four
  // text handles, so a new item must not shift them. Each answer is checked by its own status, and
  // one that is missing leaves its default of 0.
  AttributeItem ask[] = {item_text(attr::positional, ""),      item_ptr(attr::positional, nullptr),
                         item_of(attr::vertical_justify, ty::byte), item_of(attr::alt_text, ty::handle),
                         item_of(attr::long_desc, ty::handle), item_of(attr::abbrev, ty::handle),
                         item_of(attr::acronym, ty::handle)};
  if (failed(send(templ, sel::export_interface, std::span(ask)))) return out;
  if (ask[2].status <= 0) out.vertical = static_cast<char>(ask[2].v.b);
  for (int i = 0; i < 4; ++i)
    if (ask[3 + i].status <= 0) out.texts[i] = static_cast<StringHandle>(ask[3 + i].v.ptr);
  return out;
}

Object* header_empty_style(GenTable* t) {
  if (!t->style_source) return nullptr;
  constexpr std::string_view kName = "HeaderEmpty";
  return yolv::yolgstl(t->style_source, t->strings, nullptr, kName.data(), size32(kName.size()));
}

}  // namespace tview

namespace {

GenTableViewData* data(Object* self) { return gen_table_view_data(self); }

YOL_METHOD(tv_setup) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = data(self);
  d->table_started = 0;
  AttributeItem document = item_obj_out(attr::document_object);
  // The document is fetched before the parent's set-up, and a view without an adapter stops here
  // with bad_item.
  Object* adapter = d->parent.view.adapter;
  if (!adapter) return st::bad_item;
  Status s = send(adapter, sel::get_attrs, document);
  if (failed(s)) return s;
  d->document = document.v.obj;
  s = send_to(self, context->parent, sel::setup, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  // A table collected in an earlier pass is kept. While tv_collect still answers null with
  // success, the next pass comes through here and tries again.
  if (failed(s) || d->table) return s;
  // The parent's set-up runs in two passes: its records are complete after the second.
  return tv_collect(self, &d->table);
}

Status startup(Object* self, GenTableViewData* d) {
  GenTable* t = d->table;
  Status s = send(self, sel::pre_table);
  if (failed(s)) return s;
  // The two page settings are read before they are set to 0 on the adapter, and the values read go
  // to table_start instead. With settings 2 and 1, the adapter is left with 0 and 0 while the
  // event carries 2 and 1.
  AttributeItem page[] = {item_of(attr::page_setting_1, ty::i32), item_of(attr::page_setting_2, ty::i32)};
  Object* adapter = d->parent.view.adapter;
  s = send(adapter, sel::get_attrs, std::span(page));
  if (failed(s)) return s;
  s = send(adapter, sel::set_attrs, item_i32(attr::page_setting_1, 0), item_i32(attr::page_setting_2, 0));
  if (failed(s)) return s;
  // These strings are locals of the function so that they outlive the table_start event whose
  // items are made from them.
  std::string texts[4];
  for (int i = 0; i < 4; ++i) texts[i] = tview::handle_text(t->strings, t->texts[i]);
  const std::string table_summary = tview::handle_text(t->strings, t->table_summary);
  AttributeItem flags = item_of(attr::flags, ty::pointer);
  flags.v.ptr = t->table_flags;
  AttributeItem start[] = {item_obj(attr::style, t->table_style),
                           item_obj(attr::override_style, t->table_object),
                           flags,
                           item_i32(attr::visible_columns, t->visible_count),
                           item_i32(attr::page_setting_1, item_int(page[0])),
                           item_i32(attr::page_setting_2, item_int(page[1])),
                           item_obj(attr::template_name, t->table_template),
                           item_i32(attr::no_insert_position, 1),
                           item_text(attr::alt_text, texts[0]),
                           item_i32(attr::control, 0),
                           item_text(attr::table_summary, table_summary),
                           item_text(attr::long_desc, texts[1]),
                           item_text(attr::acronym, texts[3]),
                           item_text(attr::abbrev, texts[2]),
                           item_ptr(attr::view_record, t->table_record)};
  s = send(d->document, sel::table_start, std::span(start));
  if (failed(s)) return s;
  // Position 1 stacks the titles between the table's start and its body; tv_delete uses position 2
  // between the body's end and the table's end.
  s = send(self, sel::stack_titles, item_i32(attr::positional, 1));
  if (failed(s)) return s;
  return send(d->document, sel::body_start);
}

YOL_METHOD(tv_startup) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = data(self);
  // Without a collected table or a document there is nothing to open. The table_started flag is
  // left to tv_format_row_entry, which sets it after this succeeds.
  if (!d->table || !d->document) return st::bad_item;
  return startup(self, d);
}

// An open table is closed with its footers; the document's buffer is flushed.
YOL_METHOD(tv_delete) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = data(self);
  Status s = 0;
  // Closing mirrors the opening in reverse: body, footers, table. Each step runs if the one before
  // it succeeded, and the first failure is the status returned.
  if (d->table_started && d->document) {
    s = send(d->document, sel::body_end);
    if (!failed(s)) s = send(self, sel::stack_titles, item_i32(attr::positional, 2));
    if (!failed(s)) s = send(d->document, sel::table_end);
  }
  d->table_started = 0;
  if (!failed(s) && d->document) s = send(d->document, sel::flush_buf);
  trace.exit();  // the object is gone after the root delete
  // The parent's delete runs even when closing failed, and its own status is not passed on.
  // Neither self nor d may be used after it, which is why s is a local.
  call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return s;
}

YOL_METHOD(tv_format_row_entry) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = data(self);
  GenTable* t = d->table;
  // A table with no data columns or nothing visible accepts the row without output and stays
  // unopened, so deletion sends no closing events for it.
  if (!t || t->data_columns <= 0 || t->visible_count <= 0 || !t->first) return 0;
  if (!d->table_started) {
    // Sent as a message rather than called directly, so a subclass's own startup method takes
    // part. The flag is set after success, so after a failure the next row tries the opening
    // again.
    Status s = send(self, sel::startup);
    if (failed(s)) return s;
    d->table_started = 1;
  }
  tv_refresh_row(self, t);
  return tv_format_row(self, context, selector, count, items, nullptr);
}

// The last two selectors are declared without a function of this class; startup nevertheless sends
// pre_table as its first step.
constexpr Method kMethods[] = {
    {sel::delete_, tv_delete, Bind::instance},
    {sel::setup, tv_setup, Bind::instance},
    {sel::startup, tv_startup, Bind::instance},
    {sel::format_row, tv_format_row_entry, Bind::instance},
    {sel::colspecs, tv_colspecs, Bind::instance},
    {sel::stack_titles, tv_stack_titles, Bind::instance},
    {sel::stack_col_titles, tv_stack_col_titles, Bind::instance},
    {sel::stack_span_text, tv_stack_span_text, Bind::instance},
    {sel::print_titles, tv_print_titles, Bind::instance},
    {sel::fill_holes, tv_fill_holes, Bind::instance},
    {sel::span_text, tv_span_text, Bind::instance},
    {sel::column_titles, tv_column_titles, Bind::instance},
    {sel::pre_table, nullptr, Bind::declared},
    {sel::concrete_adapter_hook, nullptr, Bind::declared},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrktbvl(ClassRequest* request) {
  return setup_class(
      request, {"GENDOC", "TABLE_VIEW", "YOL.TABLE_VIEW", kModules, {}, sizeof(GenTableViewData), 3}, kMethods);
}
