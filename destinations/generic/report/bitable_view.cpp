// GENDOC.BITABLE_VIEW: set-up, the cell walk's heading trees, the page, and
// the cell and caption events. The page's layout is in bitable_view_page.cpp.
#include "destinations/generic/report/bitable_view.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "destinations/generic/adapter/genoda_model.h"
#include "destinations/generic/report/bitable_view_internal.h"
#include "destinations/generic/report/heading_build.h"
#include "destinations/generic/report/heading_tree.h"
#include "destinations/generic/report/heading_view.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/report_view_internal.h"
#include "destinations/generic/report/row_heading_pass.h"
#include "destinations/generic/report/view_methods.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace {
using genoda_model::LocalFrame;
namespace ta = table_access;

// Cuts the class level texts and the strings that bitable_string returns. It counts bytes, so 300
// bytes of text become 256.
constexpr size_t kTextLimit = 256;
constexpr uint16_t kCountedList = 26;  // the item type of the template interface's list

BitableViewData* data(Object* self, ClassRecord* context) { return data_of<BitableViewData>(self, context); }

// Null when the session has no control block. The client is looked up again at each use and is not
// kept in the view.
Object* report_client() {
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b ? b->report_client.object : nullptr;
}

// The function returned holds the string manager's pointer and not the view's block. A zero
// handle, a failed lookup and a null text all give an empty view, so callers cannot tell them from
// an empty label. The characters stay the string manager's; bitable_string makes a copy where one
// is needed.
LabelText label_fn(const BitableViewData& d) {
  Object* manager = d.cell.base.view.interface_copy.string_manager;
  return [manager](int64_t handle) -> std::string_view {
    const char* text = nullptr;
    int32_t length = 0;
    if (!handle || failed(yolv::yolgstr(manager, reinterpret_cast<StringHandle>(handle), &text, &length)) || !text)
      return {};
    // A negative length counts as 0, since the cast to size_t would turn it into a huge one.
    return {text, static_cast<size_t>(std::max(length, 0))};
  };
}

// Reads one named scalar through the output's data interface. The caller sets the item's type to
// the one it wants and finds the result in the same item, so view_setup checks the type again
// before it uses a pointer.
Status scalar(BitableViewData* d, const char* name, AttributeItem* value) {
  const OutputInterface& io = d->cell.base.view.interface_copy;
  AttributeItem key = item_of(attr::scalar_name, ty::handle);
  key.v.ptr = yolv::yolstxt(io.string_manager, name, static_cast<int32_t>(std::strlen(name)));
  return send(io.data, sel::scalar_get, key, *value);
}

// What the view takes from its template: the units of heading entries a cell
// may need (1081) and the data style record (1138), read through its interface.
Status read_template(BitableViewData* d) {
  Object* templ = d->cell.base.view.interface_copy.templ;
  if (!templ) return st::attr_not_set;
  void* area[2] = {nullptr, nullptr};
  AttributeItem units = item_i32(attr::heading_entry_units, 0);
  AttributeItem style = item_ptr(attr::item_cell_style, nullptr);
  // Starts out null, so a template that does not fill it leads to the report table's style below.
  style.type = ty::v64;
  Status s = send(templ, sel::export_interface, item_of(attr::positional, kCountedList),
                  item_ptr(attr::positional, area), units, style);
  if (failed(s)) return s;
  // A negative number of units counts as 0; build_trees then sizes the entries from the crossings
  // alone.
  d->heading_units = std::max(item_int(units), 0);
  d->data_style = static_cast<const StyleRecord*>(style.v.ptr);
  if (d->data_style) return 0;
  // A template whose interface leaves the data style out: the report table's
  // (it may know none).
  AttributeItem table_style = item_of(attr::item_cell_style, ty::v64);
  s = send(d->cell.base.report_table, sel::get_attrs, table_style);
  // An unset attribute is no error here: data_style stays null, same_style then answers false, and
  // data_cell keeps the style of a cell without a value instead of changing to the missing style.
  if (status_is(s, st::attr_not_set)) return 0;
  if (failed(s)) return s;
  d->data_style = static_cast<const StyleRecord*>(table_style.v.ptr);
  return 0;
}

Status read_options(BitableViewData* d) {
  // The items are read back by index below, so the order of this list and the numbers o[0] to o[6]
  // have to change together.
  AttributeItem o[7] = {item_of(attr::row_layout, ty::i32),       item_of(attr::keep_blank_labels, ty::flag),
                        item_of(attr::page_break_as_body, ty::flag), item_of(attr::missing_style, ty::v64),
                        item_of(attr::missing_text, ty::handle),  item_of(attr::row_level_flags, ty::v64),
                        item_of(attr::column_level_flags, ty::v64)};
  Status s = send(d->cell.base.report_table, sel::get_attrs, std::span<AttributeItem>(o));
  if (failed(s)) return s;
  // The sign matters later: with a negative code bitable_row_dim lets a class variable's label in
  // a row of its own take data cells that span two rows.
  d->row_layout = static_cast<int16_t>(item_int(o[0]));
  d->keep_blank_labels = item_int(o[1]) != 0;
  d->page_break_as_body = item_int(o[2]) != 0;
  // pre_table tests this copy, not page_break_as_body itself, when it picks the setting for the
  // table start.
  d->body_break_flag = d->page_break_as_body;
  d->missing_style = static_cast<const StyleRecord*>(o[3].v.ptr);
  d->missing_text = static_cast<StringHandle>(o[4].v.ptr);
  d->row_level_flags = static_cast<const uint8_t*>(o[5].v.ptr);
  d->column_level_flags = static_cast<const uint8_t*>(o[6].v.ptr);
  return 0;
}

// A dimension's crossings (1094): their number must be the cell view's
// positions of that dimension, each crossing present with its elements.
Status dimension(BitableViewData* d, Object* dim, int32_t keep, int32_t positions, const CrossingList** out) {
  // Asks a dimension for its crossing list and checks it before the view keeps the pointer. The
  // count has to agree with the cell view because process_level divides by it to find a cell's row
  // and column; with another count, cells would land under the wrong headings. `out` is set once
  // all checks have passed.
  AttributeItem list = item_of(attr::crossing, ty::v64);
  Status s = send(dim, sel::dimension_crossings,
                  item_obj(attr::string_manager, d->cell.base.view.interface_copy.string_manager),
                  item_i32(attr::positional, keep), list);
  if (failed(s)) return s;
  const auto* l = static_cast<const CrossingList*>(list.v.ptr);
  if (!l || l->count != positions || (l->count > 0 && !l->crossings))
    return report_out_of_range("a dimension's crossing count");
  for (int32_t i = 0; i < l->count; ++i)
    if (!l->crossings[i] || l->crossings[i]->term_count < 0 || !l->crossings[i]->elements)
      return report_out_of_range("a dimension's crossing");
  *out = l;
  return 0;
}

// The row dimension when the table has one, the column dimension; blank
// labels keep a row heading level when the table asks for it.
HeadingDimensions dimensions(const BitableViewData& d) {
  // Made anew for the tree set-up and for each cell of the walk, so both work with the same lists
  // and flags. A null `rows` stands for a table without a row dimension.
  return {d.rows, d.columns, d.row_level_flags, d.column_level_flags, d.keep_blank_labels != 0, false, label_fn(d)};
}

// Loads the checked crossing lists, sizes the space for heading entries and sets up the heading
// trees. It needs the heading units from read_template and the blank-label option from
// read_options, so both run earlier in view_setup.
Status build_trees(Object* self, BitableViewData* d) {
  Status s = 0;
  const BiViewData& b = d->cell.base;
  const int32_t rows = b.row_crossing ? b.row_positions : 0;
  if (b.row_crossing && (s = dimension(d, b.row_crossing, d->keep_blank_labels, rows, &d->rows))) return s;
  if ((s = dimension(d, b.column_crossing, -1, b.column_positions, &d->columns))) return s;
  // The template's units, unless the crossings need more: a cell's entries
  // never run past the array.
  const int32_t terms = std::max(d->rows ? report_most_terms(*d->rows) : 0, report_most_terms(*d->columns));
  // The larger of the two needs wins. With at most 3 terms in a crossing and 10 template units it
  // is max(8, 20) = 20; with 2 units it is max(8, 4) = 8. The units are capped at 32767 before
  // they are doubled, which keeps the product within int32_t.
  const int32_t scratch = std::max(2 * terms + 2, 2 * std::min(d->heading_units, int32_t{INT16_MAX}));
  return heading_view_setup(self, d->heads, scratch, dimensions(*d));
}

// The parent's set-up comes first because the later steps read the interface, the adapter, the
// report table and the crossings that it leaves in the block. After a failing step the routine
// returns at once; the pool and the level array obtained so far stay in the block, where
// view_delete finds them.
Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector,
                     std::span<AttributeItem>(items, static_cast<size_t>(std::max(count, 0))));
  if (failed(s)) return s;
  BitableViewData* d = data(self, context);
  AttributeItem handle = item_of(attr::scalar_value, ty::v64);
  if (failed(s = scalar(d, "GIXSHandle", &handle))) return s;
  // The scalar is taken as the report model only when it came back with the pointer type;
  // otherwise the model is null.
  d->model = handle.type == ty::v64 ? static_cast<void* const*>(handle.v.ptr) : nullptr;
  AttributeItem doc = item_obj_out(attr::document_object);
  if (failed(s = send(d->cell.base.view.adapter, sel::get_attrs, doc))) return s;
  d->document = doc.v.obj;
  if (failed(s = read_template(d))) return s;
  const int64_t levels = std::max(d->cell.base.class_levels, 0);
  // One 8-byte number per class level, and room for at least one, so that a table without class
  // levels does not ask for zero bytes. Three levels take 24 bytes. process_level fills the array
  // again for each cell.
  d->levels = static_cast<int64_t*>(heading_view_alloc(self, std::max<int64_t>(levels, 1) * 8, &s));
  if (!d->levels) return s;
  d->page_pool = wmrpc(0, 4096, 0, host_current_context());
  // One more try for the pool, after the view has been asked to make room. If that request fails
  // or the second try gives nothing, the set-up ends with out_of_memory.
  if (!d->page_pool && !failed(send(self, sel::make_room))) d->page_pool = wmrpc(0, 4096, 0, host_current_context());
  if (!d->page_pool) return st::out_of_memory;
  // Has to come before build_trees, which passes the blank-label option to the row dimension and
  // hands the level flags to the heading set-up.
  if (failed(s = read_options(d))) return s;
  return build_trees(self, d);
}

// Item 0: the cell's crossing record in the report table's array.
Status process_level(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  BitableViewData* d = data(self, context);
  Items in(count, items);
  if (in.empty()) return st::bad_item;
  // A set-up that failed leaves the view a reader without its trees.
  if (!d->columns) return st::attr_not_set;
  const BiViewData& b = d->cell.base;
  const auto* at = static_cast<const uint8_t*>(in[0].v.ptr);
  // Stays -1 for a null item or a missing array, so the test below turns both away together with
  // pointers before the array, between two records or past its last record.
  const int64_t offset = at && b.crossing_records ? at - b.crossing_records : -1;
  if (offset < 0 || offset % kCrossingRecordSize != 0 || offset / kCrossingRecordSize >= b.crossing_record_count)
    return report_out_of_range("a cell of the walk");
  const int64_t index = offset / kCrossingRecordSize;
  // Tested before the division and remainder below, which a count of zero would break.
  const int32_t columns = d->columns->count;
  if (columns <= 0) return report_out_of_range("the column crossing count");
  // The records are stored row after row. With 4 columns, record 9 belongs to row 2 and column 1,
  // both counted from 0.
  const int32_t column = static_cast<int32_t>(index % columns), row = static_cast<int32_t>(index / columns);
  // The level numbers of the cell: the cell view's value indexes, from 1.
  for (int32_t i = 0; i < b.class_levels; ++i) d->levels[i] = d->cell.level_indexes[i] + 1;
  // The view's own nodes take no style from the heading above them: no
  // cell of this view updates another node's style.
  std::span<const int64_t> numbers(d->levels, static_cast<size_t>(std::max(b.class_levels, 0)));
  // Merges this cell's headings into the trees, with the page pool as their memory. `numbers`
  // looks into d->levels, whose contents the next cell overwrites.
  return heading_view_update(self, d->heads, dimensions(*d),
                             {row, column, numbers, d->page_pool, d->keep_blank_labels != 0});
}

// The row headings' layout before the page: the shared pass, with fillers in
// their label's own style and no heading registered on another.
Status row_pass(Object* self, BitableViewData* d) {
  // A table without a row dimension has no row tree and nothing to lay out.
  if (!d->heads.row_root) return 0;
  RowHeadingPass pass{d->heads.row_root, d->rows, d->row_layout, std::max(d->cell.base.class_levels, 0), nullptr,
                      d->page_pool, {}, self};
  pass.fillers_take_label_style = true;
  pass.register_dependents = false;
  return report_row_heading_pass(pass);
}

// The row pass goes before the page, since the page writes the row headings from the tree that the
// pass has laid out. The two calls after it run on failure too, so the style duplicates kept for
// cells and the page's heading state do not carry over into the next page. The first error is the
// one returned.
Status output_page(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  BitableViewData* d = data(self, context);
  Status s = row_pass(self, d);
  if (!s) s = bitable_out_page(self, d);
  heading_view_drop_duplicates(d->heads);
  heading_view_end_page(d->heads);
  return s;
}

// Items: 0 out the heading-open flag, 1 the after-caption style record, 2 the
// table style record, 3 the continuation flag.
Status pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  BitableViewData* d = data(self, context);
  Items in(count, items);
  if (in.size() < 4) return st::bad_item;
  // Answers that no heading is open yet. bitable_out_page copies this into heading_open, and the
  // first note, box cell or column heading opens the heading.
  answer_i32(in[0], 0);
  const auto* table_style = static_cast<const StyleRecord*>(in[2].v.ptr);
  AttributeItem panel = item_of(attr::scalar_value, ty::i32), just = item_of(attr::scalar_value, ty::byte),
                vjust = item_of(attr::scalar_value, ty::byte);
  Status s = 0;
  // All three scalars are read before the table start is sent, so a missing one ends the page with
  // no table begun in the document.
  if (failed(s = scalar(d, "panel", &panel)) || failed(s = scalar(d, "just", &just)) ||
      failed(s = scalar(d, "vJust", &vjust)))
    return s;
  // The value 4 applies while body_break_flag is set; without the flag the adapter is asked for
  // its own setting.
  int32_t setting = 4;
  if (!d->body_break_flag) {
    AttributeItem adapter_setting = item_of(attr::ts, ty::i32);
    if (failed(s = send(d->cell.base.view.adapter, sel::get_attrs, adapter_setting))) return s;
    setting = item_int(adapter_setting);
  }
  // A table style goes out twice, by name and as a style object. Without a table style the object
  // is null. The number of row heading columns is sent as the columns to repeat.
  return send(d->document, sel::table_start, byte_attr(attr::horizontal_justify, static_cast<char>(just.v.b)),
              byte_attr(attr::vertical_justify, static_cast<char>(vjust.v.b)),
              item_i32(attr::datapanel, item_int(panel)), item_text(attr::style, report_style_name(table_style)),
              item_i32(attr::repeat_columns, d->heads.row_heading_columns), item_i32(attr::ts, setting),
              item_obj(attr::override_style, table_style ? table_style->style : nullptr));
}

// Whether a report-model element has elements inside it. A list whose
// count the model gives as negative fails.
Status has_sub_elements(BitableViewData* d, ModelRef element, bool* has) {
  *has = false;
  const Model m(d->model);
  const ModelRef list = m.ref(ta::kSubElements, ta::kSubElementList, element);
  // An element without a list is an ordinary case: the answer is "none inside" with a good status.
  if (!list) return 0;
  const int32_t n = m.length(m.as_array(list));
  if (n < 0) return report_out_of_range("a sub-element count");
  *has = n > 0;
  return 0;
}

// Copies a style into the view's pool and hands the copy to the heading state, which holds it
// until output_page drops the duplicates. If it cannot be registered, nobody else would own the
// copy, so it is deleted here. A good status without an object is treated as a failure.
Status keep_duplicate(Object* self, BitableViewData* d, Object* style, Object** out) {
  *out = nullptr;
  AttributeItem copy = item_obj_out(attr::positional);
  Status s = send(style, sel::duplicate, copy, item_ptr(attr::pool, self->pool));
  if (failed(s)) return s;
  if (!copy.v.obj) return st::attr_not_set;
  if (failed(s = heading_view_keep_duplicate(self, d->heads, copy.v.obj))) {
    host_delete(copy.v.obj);
    return s;
  }
  *out = copy.v.obj;
  return 0;
}

// The style a cell carries: the record's object, the resolved one, or, when
// both exist, a merge of their duplicates (kept until the page is written).
Status cell_style(Object* self, BitableViewData* d, Object* record_style, Object* resolved, Object** out) {
  *out = resolved ? resolved : record_style;
  // With one style or none there is nothing to merge, and the style is passed on without a copy.
  if (!resolved || !record_style) return 0;
  Object* base = nullptr;
  Object* merged = nullptr;
  // The merge changes the object it is sent to, so it works on duplicates and leaves the record's
  // style, which other cells may use, and the resolved one as they were. The resolved copy
  // receives the merge and the record's copy is its argument.
  Status s = keep_duplicate(self, d, record_style, &base);
  if (!failed(s)) s = keep_duplicate(self, d, resolved, &merged);
  if (!failed(s)) s = send(merged, sel::merge, item_obj(attr::positional, base));
  if (!failed(s)) *out = merged;
  return s;
}

Status resolve(Object* self, Object* client, AttributeItem what, genoda_model::OwnedStyle* out) {
  AttributeItem in[3] = {what, item_obj(0, nullptr), item_ptr(attr::pool, self->pool)};
  Status s = send(client, sel::resolve_style, std::span<AttributeItem>(in));
  // Stored before the status is looked at, so an object that comes with a failure still reaches
  // `out`.
  out->object = in[1].v.obj;
  return s;
}

// Items: the node or 0, the text, the style record, cell attributes, a spare.
Status format_cell(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  BitableViewData* d = data(self, context);
  // Four items are the least: the three fixed ones and the spare at the end, which means a cell
  // with no attributes.
  if (count < 4 || !items) return st::bad_item;
  // Read now because items[2] is overwritten two lines below with the style's name. The caller's
  // items are changed in place.
  const auto* record = static_cast<const StyleRecord*>(items[2].v.ptr);
  items[1].id = attr::cell_text;
  items[2] = item_text(attr::style, report_style_name(record));
  ModelRef element = nullptr;
  StringHandle style_name = nullptr;
  // Goes over the attributes between the fixed items and the spare. With 6 items it looks at items
  // 3 and 4 and leaves item 5 for the final style.
  for (int32_t i = 3; i < count - 1; ++i) {
    if (items[i].id == attr::kept_object) element = items[i].v.ptr;
    if (items[i].id == attr::override_style) {
      style_name = static_cast<StringHandle>(items[i].v.ptr);
      // This item carries a style's name as a string handle, while the document gets a style
      // object under the same id. It is blanked so the handle is not taken for an object; the
      // object goes into the spare item below.
      items[i] = item_obj(attr::positional, nullptr);
    }
  }
  Object* client = report_client();
  // One local frame holds every model reference the cell makes; it closes
  // when the cell is written or a step fails.
  std::optional<LocalFrame> frame;
  if (element || style_name) {
    frame.emplace(client, true);
    if (failed(frame->status)) return frame->status;
  }
  // Declared after the frame, so it is destroyed before the frame closes, on the early returns as
  // well.
  genoda_model::OwnedStyle resolved;
  bool inside = false;
  Status s = 0;
  if (element) {
    // The element's own style is asked for when the cell has neither a style record nor a style
    // name. The branch for a style name below excludes this one, so `resolved` is filled at most
    // once per cell.
    if (!record && !style_name &&
        failed(s = resolve(self, client, bitable_model_item(attr::positional, element), &resolved)))
      return s;
    if (failed(s = has_sub_elements(d, element, &inside))) return s;
    // The element's content is the cell's content.
    if (inside) items[1] = item_text(attr::cell_text, "");
  }
  if (style_name) {
    const std::string name = bitable_string(*d, reinterpret_cast<int64_t>(style_name));
    if (failed(s = resolve(self, client, item_text(attr::positional, name), &resolved))) return s;
  }
  Object* style = nullptr;
  // The record's style and the one resolved from a name can both be present; cell_style then
  // merges them.
  if (failed(s = cell_style(self, d, record ? record->style : nullptr, resolved.object, &style))) return s;
  items[count - 1] = item_obj(attr::override_style, style);
  // Leaves out item 0, the heading node, which is of no use to the document. The same items go
  // with the start and the end of the cell.
  std::span<AttributeItem> cell(items + 1, static_cast<size_t>(count - 1));
  if (failed(s = send(d->document, sel::cell_start, cell))) return s;
  // The adapter renders the nested elements between the cell's start and end, so their output
  // lands inside the cell.
  if (inside) {
    AttributeItem sub[2] = {bitable_model_item(attr::positional, element),
                            bitable_model_item(attr::positional, const_cast<void**>(d->model))};
    if (failed(s = send(d->cell.base.view.adapter, sel::gix_subelementlist, std::span<AttributeItem>(sub)))) return s;
  }
  return send(d->document, sel::cell_end, cell);
}

// Items: a one-byte position, the text, the style record, attributes, a spare.
Status format_caption(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  return heading_view_caption(data(self, context)->document, count, items);
}

Status format_data_row(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  // A request without a row span means an ordinary row of span 1. bitable_row_dim sends 2 when the
  // data cells must also cover the next row.
  return bitable_data_row(self, data(self, context), Items(count, items).i32(attr::cell_row_span, 1));
}

Status format_row_dim(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return bitable_row_dim(self, data(self, context));
}

// Item 0 a row heading node; item 2392 (optional) receives whether a cell was written.
Status format_row_header(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  // The type is checked because the item's object is used as a heading node right after.
  if (in.empty() || in[0].type != ty::object) return st::bad_item;
  bool wrote = false;
  const Status s = bitable_row_header(self, data(self, context), in[0].v.obj, &wrote);
  // Filled in even when the header failed, and skipped when the caller did not ask for it.
  if (AttributeItem* out = in.find(attr::header_written)) *out = item_flag(attr::header_written, wrote);
  return s;
}

// Item 0 a heading node of a class level; item 577 receives the level's text.
Status output_class_level(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  BitableViewData* d = data(self, context);
  Items in(count, items);
  if (in.empty() || in[0].type != ty::object) return st::bad_item;
  const HeadingRecord* r = report_node_record(in[0].v.obj);
  if (!r) return report_out_of_range("a heading node without its record");
  AttributeItem* out = in.find(attr::text);
  // A caller that gives no text item wants nothing back, so the data interface is not asked.
  if (!out) return 0;
  AttributeItem text = item_of(attr::level_text, ty::text);
  Status s = send(d->cell.base.view.interface_copy.data, sel::output_class_level,
                  item_ptr(attr::positional, const_cast<CrossingTerm*>(r->term)), item_i64(attr::positional, r->label),
                  text);
  if (failed(s)) return s;
  const std::string_view level = text.text_view().substr(0, kTextLimit);
  // The copy belongs to the page pool and stays readable after this call, so the caller need not
  // depend on the buffer of the data interface. The extra byte keeps the request above zero for an
  // empty text; a text of 300 bytes is cut to 256 and takes 257.
  auto* copy = static_cast<char*>(pool_alloc(d->page_pool, static_cast<int64_t>(level.size()) + 1));
  if (!copy) return st::out_of_memory;
  std::memcpy(copy, level.data(), level.size());
  *out = item_text(attr::text, std::string_view(copy, level.size()));
  return 0;
}

Status view_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  if (!self) return 0;
  BitableViewData* d = data(self, context);
  // Nodes first: their records live in the page pool.
  heading_view_release(self, d->heads);
  // Each pointer is cleared after its memory is given back, so a second delete does not free it
  // twice. The parent's delete comes last because the steps here still use the view's block and
  // its pool.
  if (d->page_pool) xmpoold(d->page_pool);
  d->page_pool = nullptr;
  if (d->levels) pool_free(self->pool, d->levels);
  d->levels = nullptr;
  return call_fixed(self, context->parent, selector, count, items);
}

// Adds output_class_level to the shared report view methods. heading_text sends this event to the
// view itself to get the text of a class level.
constexpr Method kMethods[] = {
    GENDOC_REPORT_VIEW_METHODS,
    {sel::output_class_level, output_class_level, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// The block size given is that of BitableViewData, which contains the cell view's data as `cell`;
// the code here reaches the parent's fields through it.
Status mrkbitv(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "BITABLE_VIEW", "BI.CELL_VIEW", kModules, {}, sizeof(BitableViewData), 1},
                     kMethods);
}

// Finds the block by the full class name, which must stay the package and class name given in
// mrkbitv.
BitableViewData* bitable_view_data(Object* view) {
  return report_view_data_named<BitableViewData>(view, "GENDOC.BITABLE_VIEW");
}

// The pointer is stored under the type v64, and format_cell reads it back through v.ptr. The item
// does not hold on to the element: the local frame in force decides how long the reference may be
// used.
AttributeItem bitable_model_item(int16_t id, ModelRef element) {
  AttributeItem it = item_of(id, ty::v64);
  it.v.ptr = element;
  return it;
}

// Returns a copy, so the result does not depend on the string manager's buffer. A zero handle
// gives an empty string.
std::string bitable_string(const BitableViewData& d, int64_t handle) {
  std::string text(label_fn(d)(handle));
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}
