// render (788) of BI.TABLE_ADAPTER: the table's model, the data object and its
// value and "_style" columns, the row buffer, then (table_crossings.cpp) the
// template, report table and crossings, then (table_cells.cpp) the rows written
// once to the staging document and read back for the final output; and the
// clean-up every exit after the first local frame runs.
#include <cstring>
#include <string>

#include "host/classes/delete_keeping_pool.h"
#include "host/graphics/graph_library.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "report/table_render.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"
#include "yol/include/yol_services.h"

namespace {
// Model classes (slots) and operations (entries) read here.
namespace mc {
constexpr int32_t kModel = 23, kModelData = 11, kModelKind = 21;
constexpr int32_t kData = 21, kResult = 20, kColumns = 22, kFallbackName = 14;
constexpr int32_t kColumnList = 22, kColumnListItems = 18;
constexpr int32_t kResultSet = 30, kResultRows = 7;
constexpr int32_t kColumn = 31, kColumnName = 10, kColumnLabel = 12, kColumnFormat = 23, kColumnType = 5;
constexpr int32_t kTable = 96, kTableModel = 58, kTableName = 55;
}  // namespace mc

constexpr Status kNoRowBuffer = st::make(0x80000803u);
constexpr int32_t kDefaultPanel = 40;
constexpr int32_t kCharacterWidth = 256;
constexpr int32_t kNumberWidth = 8;
constexpr int32_t kMostName = 32;
// The report service vector the host installs for a render (its flags in the high half).
constexpr int32_t kReportServiceVector = 7 * 65536 + 439;
constexpr char kReportServiceModule[] = "QUVRPT  ";
constexpr int32_t kReportServiceMode = 2;
constexpr int32_t kUniqueMode = 4;
constexpr int64_t kNamesExtent = 1024;
constexpr int64_t kRestoreExtent = 1024;
constexpr char kDataName[] = "QuvReportTable";
constexpr char kStagingDestination[] = "DOCUMENT";
constexpr char kListing[] = "MONOSPACE";

StringHandle handle_of(RenderState* r, std::string_view text) { return render_text(r, text); }

// Items from 1: 273, 274 and 799; 174 continues the list in another array.
void read_items(RenderState* r, int32_t count, AttributeItem* items) {
  r->element = items[0].v.ptr;
  r->panel = kDefaultPanel;
  AttributeItem* it = items + 1;
  AttributeItem* end = items + count;
  while (it < end) {
    if (it->id == kContinueList) {
      end = it->p.items ? it->p.items + it->v.counted.len : it;
      it = it->p.items ? it->p.items : end;
      continue;
    }
    if (it->id == attr::horizontal_justify) r->just = static_cast<uint8_t>(item_int(*it));
    else if (it->id == attr::vertical_justify) r->vjust = static_cast<uint8_t>(item_int(*it));
    else if (it->id == attr::datapanel) r->panel = item_int(*it);
    ++it;
  }
}

// The table's model; false when it has no result or no rows (no output).
bool find_model(RenderState* r) {
  const Model m = render_model(r);
  ModelRef model = m.ref(mc::kTable, mc::kTableModel, r->element);
  r->table_name = table_key(r->d, m.ref(mc::kTable, mc::kTableName, r->element));
  r->model_data = m.ref(mc::kModel, mc::kModelData, model, {model_i32(0)});
  ModelRef result = m.ref(mc::kData, mc::kResult, r->model_data);
  r->first_result = result && m.length(result) > 0 ? m.element(result, 0) : nullptr;
  ModelRef rows = r->first_result ? m.ref(mc::kResultSet, mc::kResultRows, r->first_result) : nullptr;
  if (!rows || m.length(m.as_array(rows)) == 0) return false;
  if (!r->table_name) r->table_name = table_key(r->d, m.ref(mc::kData, mc::kFallbackName, r->element));
  std::string kind;
  m.read_text(m.ref(mc::kModel, mc::kModelKind, model), &kind);
  r->d->relational = !kind.empty() && kind.front() == '2' ? 1 : 0;
  return true;
}

Status make_data_object(RenderState* r) {
  TableAdapterData* d = r->d;
  AttributeItem out = item_obj_out(attr::result_object);
  Status s = send(d->adapter.output_manager, sel::new_inst, item_text(attr::class_package, "BI"),
                  item_text(attr::class_name, "data"), out, item_i32(attr::separator, -1),
                  handle_item(attr::name, handle_of(r, kDataName)));
  if (failed(s)) return s;
  if (!out.v.obj) return st::attr_not_set;
  d->data = out.v.obj;
  AttributeItem panel = item_i32(attr::scalar_value, r->panel);
  AttributeItem scalars[] = {handle_item(attr::scalar_name, handle_of(r, "GIXSHandle")),
                             ref_item(attr::scalar_value, d->adapter.proxy_table),
                             handle_item(attr::scalar_name, handle_of(r, "panel")),
                             panel,
                             handle_item(attr::scalar_name, handle_of(r, "just")),
                             byte_item(attr::scalar_value, r->just),
                             handle_item(attr::scalar_name, handle_of(r, "vJust")),
                             byte_item(attr::scalar_value, r->vjust)};
  return send(d->data, sel::scalar_set, std::span<AttributeItem>(scalars));
}

Status unique_name(RenderState* r, StringHandle* name) {
  TableAdapterData* d = r->d;
  return yolv::yoluniq(d->adapter.string_manager, r->names, &d->reserved_names, name, kMostName, kUniqueMode, 1);
}
}  // namespace

Status define_pair(RenderState* r, StringHandle name, int32_t type, int32_t width, StringHandle label,
                   StringHandle format, std::span<const AttributeItem> more) {
  TableAdapterData* d = r->d;
  Status s = unique_name(r, &name);
  if (failed(s)) return s;
  if (type == coltype::text) {
    if (!r->widths && failed(s = make_dictionary(r, &r->widths))) return s;
    if (failed(s = send(r->widths, sel::add, handle_item(0, name), item_i32(0, 1)))) return s;
  }
  AttributeItem items[7] = {item_i32(attr::value_type, type), item_i32(attr::length, width),
                            handle_item(attr::name, name), handle_item(attr::label, label),
                            handle_item(attr::format_name, format)};
  int32_t n = 5;
  for (const AttributeItem& it : more)
    if (n < 7) items[n++] = it;
  if (failed(s = send(d->data, sel::new_col, std::span<AttributeItem>(items, static_cast<size_t>(n))))) return s;
  StringHandle style = yolv::yolstxs(d->adapter.string_manager, "%k_style", 8, name);
  if (failed(s = unique_name(r, &style))) return s;
  s = send(d->data, sel::new_col, item_i32(attr::value_type, coltype::handle), handle_item(attr::name, style));
  if (!failed(s)) r->data_columns += 2;
  return s;
}

// A data type other than "String" and "Numeric" is shown as text: any value
// the model gives can be.
int32_t model_value_type(std::string_view type) { return type == "Numeric" ? coltype::number : coltype::text; }

namespace {

Status relational_columns(RenderState* r) {
  const Model m = render_model(r);
  ModelRef collection = m.ref(mc::kData, mc::kColumns, r->model_data);
  r->columns = collection ? m.as_array(m.ref(mc::kColumnList, mc::kColumnListItems, collection)) : nullptr;
  r->column_count = r->columns ? m.length(r->columns) : 0;
  Status s = 0;
  for (int32_t i = 0; i < r->column_count && !failed(s); ++i) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    ModelRef column = m.element(r->columns, i);
    std::string type;
    m.read_text(m.ref(mc::kColumn, mc::kColumnType, column), &type);
    const int32_t kind = model_value_type(type);
    StringHandle name = table_key(r->d, m.ref(mc::kColumn, mc::kColumnName, column));
    if (!name) name = handle_of(r, "Column");
    s = define_pair(r, name, kind, kind == coltype::text ? kCharacterWidth : kNumberWidth,
                    table_key(r->d, m.ref(mc::kColumn, mc::kColumnLabel, column)),
                    table_key(r->d, m.ref(mc::kColumn, mc::kColumnFormat, column)));
    pop_frame(r, depth);
  }
  return s;
}

// Every data column's value source in one row buffer.
Status bind_row_buffer(RenderState* r) {
  TableAdapterData* d = r->d;
  Status s = send(d->data, sel::odo_init);
  if (failed(s)) return s;
  r->data_ready = true;
  AttributeItem length = item_of(attr::row_length, ty::i32);
  AttributeItem first = item_of(attr::first_column, ty::v64);
  if (failed(s = send(d->data, sel::get_attrs, length, first))) return s;
  const int32_t bytes = item_int(length);
  if (bytes <= 0) return st::bad_item;
  r->row_buffer = static_cast<char*>(pool_alloc(d->pool, bytes));
  if (!r->row_buffer) return kNoRowBuffer;
  for (int32_t n = 1; n <= r->data_columns && !failed(s); ++n) {
    AttributeItem offset = item_of(attr::row_offset, ty::i32);
    if (failed(s = send(d->data, sel::col_info, item_i32(attr::column_number, n), offset))) return s;
    const int32_t at = item_int(offset);
    if (at < 0 || at >= bytes) return st::bad_item;
    s = send(d->data, sel::set_col, item_i32(attr::column_number, n), item_ptr(attr::source, r->row_buffer + at));
  }
  return s;
}

Status presentation_close(RenderState* r) {
  Object* server = r->d->adapter.yol.session ? r->d->adapter.yol.session->server.object : nullptr;
  r->staging_open = false;
  return send(server, sel::presentation, item_text(attr::keyword, kStagingDestination),
              item_i64(attr::identity, r->staging_identity), item_i32(attr::close_it, -1));
}

}  // namespace

// The reader, the stored output restored for it and its path in the staging
// document, in that order: the output reads from the path's store.
Status release_stored_reader(RenderState* r) {
  Status s = 0;
  if (r->reader) s = host_delete(r->reader);
  r->reader = nullptr;
  if (r->restored) {
    const Status gone = host_delete_keeping_pool(r->restored, r->restored->pool);
    if (!failed(s)) s = gone;
  }
  r->restored = nullptr;
  if (r->located) {
    const Status closed = send(r->document, sel::release_path, ref_item(attr::positional, r->located));
    if (!failed(s)) s = closed;
  }
  r->located = nullptr;
  if (r->restore_pool) xmpoold(r->restore_pool);
  r->restore_pool = nullptr;
  return s;
}

// The staging output as the staging document restores it, and a table reader
// attached to the item its rows lie under (2414).
Status attach_stored_reader(RenderState* r) {
  TableAdapterData* d = r->d;
  if (!r->document) return st::attr_not_set;  // nothing was stored to read back
  // What the document restores for the reader (the output, its data
  // description and template) goes with the pool when the reader is let go.
  if (!(r->restore_pool = wmrpc(0, kRestoreExtent, 0, host_current_context()))) return st::out_of_memory;
  AttributeItem restore[] = {item_of(attr::positional, ty::v64), item_obj_out(attr::positional),
                             item_text(attr::stored_table_path, r->stored_path),
                             item_ptr(attr::template_pool, r->restore_pool),
                             item_obj(attr::string_manager, d->adapter.string_manager)};
  Status s = send(r->document, sel::locate_document, std::span<AttributeItem>(restore));
  if (failed(s)) return s;
  r->located = restore[0].v.ptr;
  r->restored = restore[1].type == ty::object ? restore[1].v.obj : nullptr;
  if (!r->restored) return st::attr_not_set;
  AttributeItem store = item_of(attr::item_store, ty::pointer);
  if (failed(s = send(r->restored, sel::get_attrs, store))) return s;
  const AttributeItem placement = item_ptr(attr::pool, d->pool);
  if (failed(s = host_new_inst("YOL", "Table_helper", &r->reader, &placement))) return s;
  return send(r->reader, sel::attach, item_obj(attr::positional, d->data),
              item_obj(attr::positional, d->adapter.string_manager), item_stream(attr::positional, stream_of(store)));
}

// Reads `rows` stored rows and puts each to the data object.
Status read_back(RenderState* r, int64_t rows) {
  Status s = 0;
  for (int64_t i = 0; i < rows && !failed(s); ++i) {
    s = send(r->reader, sel::next);
    if (!failed(s)) s = send(r->d->data, sel::put);
  }
  return s;
}

namespace {
// The final output: the report table and the rows read back from the stored table.
Status final_output(RenderState* r) {
  TableAdapterData* d = r->d;
  Object* manager = d->adapter.output_manager;
  AttributeItem out = item_obj_out(attr::positional);
  Status s = send(manager, sel::add_output, out, item_obj(attr::data_object, d->data),
                  item_obj(attr::template_name, d->report_table), handle_item(attr::label, r->table_name),
                  handle_item(attr::third_text, r->table_name));
  if (failed(s)) return s;
  r->output = out.v.obj;
  if (failed(s = attach_stored_reader(r))) return s;
  if (d->relational) {
    AttributeItem stored = item_of(attr::stored_rows, ty::dbl);
    if (failed(s = send(r->reader, sel::get_attrs, stored))) return s;
    const double rows = stored.v.d;
    if (!(rows >= 0) || rows > 2147483647.0) return st::bad_item;
    s = read_back(r, static_cast<int64_t>(rows));
  } else {
    s = olap_final_rows(r);
  }
  if (failed(s)) return s;
  s = send(d->data, sel::term, item_i32(attr::delete_on_term, 0));
  // The reader and the located table go before the output they belong to,
  // also when the data's end failed: ending the output may delete it.
  const Status released = release_stored_reader(r);
  if (!failed(s)) s = released;
  Object* done = r->output;
  r->output = nullptr;
  const Status end = send(manager, sel::end_output, item_obj(attr::positional, done));
  return failed(s) ? s : end;
}

Status run(RenderState* r, int32_t count, AttributeItem* items) {
  read_items(r, count, items);
  // Whether the host has the report service to install changes nothing here.
  wiinstl(kReportServiceVector, kReportServiceModule, kReportServiceMode);
  // The names made unique are a render's own: their nodes go with it.
  r->d->reserved_names = nullptr;
  if (!(r->names = wmrpc(0, kNamesExtent, 0, host_current_context()))) return st::out_of_memory;
  r->d->length_noted = 0;
  if (!find_model(r)) return 0;
  Status s = make_data_object(r);
  if (failed(s)) return s;
  if (failed(s = r->d->relational ? relational_columns(r) : dimension_columns(r))) return s;
  if (failed(s = bind_row_buffer(r))) return s;
  if (failed(s = render_template(r))) return s;
  if (failed(s = render_rows(r))) return s;
  if (failed(s = locate_stored_table(r))) return s;
  if (failed(s = render_class_levels(r))) return s;
  // The staging document keeps the stored table until it is read back.
  if (failed(s = final_output(r))) return s;
  return r->staging_open ? presentation_close(r) : 0;
}

void delete_object(Object** o) {
  if (*o) host_delete(*o);
  *o = nullptr;
}

// Every exit after the render's own frame: nothing the render made stays,
// the staging destination is closed and the routing is the usual one.
Status clean_up(RenderState* r) {
  TableAdapterData* d = r->d;
  Status first = 0;
  auto keep = [&first](Status s) {
    if (failed(s) && !failed(first)) first = s;
  };
  keep(release_stored_reader(r));
  keep(release_stored_table(r));
  if (r->crossings_finished) {
    keep(table_delete_rich_text(d, r->row_crossing));
    keep(table_delete_rich_text(d, r->column_crossing));
  }
  if (r->staging.object) obj_ref_unlink(&r->staging);
  if (r->row_buffer) pool_free(d->pool, r->row_buffer);
  r->row_buffer = nullptr;
  delete_object(&r->shared);
  delete_object(&r->widths);
  if (r->dimensions) send(r->dimensions, sel::apply, item_i32(attr::apply_selector, sel::delete_));
  delete_object(&r->dimensions);
  delete_object(&r->style_object);
  delete_object(&r->row_crossing);
  delete_object(&r->column_crossing);
  delete_object(&d->report_table);
  delete_object(&d->report_template);
  if (d->data) {
    Object* data = d->data;
    d->data = nullptr;
    if (r->data_ready) keep(send(data, sel::term, item_i32(attr::delete_on_term, 1)));
    else keep(host_delete(data));
  }
  delete_object(&r->class_info);
  if (r->output) keep(send(d->adapter.output_manager, sel::end_output, item_obj(attr::positional, r->output)));
  r->output = nullptr;
  if (r->staging_open) keep(presentation_close(r));
  if (r->routed) keep(route_all_but_listing(r));
  d->reserved_names = nullptr;
  if (r->names) xmpoold(r->names);
  r->names = nullptr;
  pop_frame(r, r->frame_depth);
  return first;
}
}  // namespace

Model render_model(const RenderState* r) { return Model(r->d->adapter.proxy_table); }

StringHandle render_text(RenderState* r, std::string_view text) {
  return yolv::yolstxt(r->d->adapter.string_manager, text.data(), size32(text.size()));
}

Status push_frame(RenderState* r, int32_t* depth) {
  AttributeItem out = item_i32(attr::frame_depth, 0);
  Status s = send(r->d->adapter.client, sel::push_local_frame, out);
  *depth = item_int(out);
  return s;
}

void pop_frame(RenderState* r, int32_t depth) {
  send(r->d->adapter.client, sel::pop_local_frame, item_i32(attr::frame_depth, depth));
}

Status route_all_but_listing(RenderState* r) {
  Object* manager = r->d->adapter.output_manager;
  r->routed = false;
  Status s = send(manager, sel::dest);
  const Status t = send(manager, sel::dest, item_text(attr::query_name, kListing), item_flag(attr::leave_out, 1));
  return failed(s) ? s : t;
}

Status make_dictionary(RenderState* r, Object** out) {
  const AttributeItem placement = item_ptr(attr::pool, r->d->pool);
  const AttributeItem flags = item_i32(attr::collection_flags, 0);
  return host_new_inst("collection", "associativearray", out, &placement, 1, &flags);
}

Status column_record(RenderState* r, int32_t number, ColumnRecord** out) {
  AttributeItem record = item_of(attr::column_record, ty::v64);
  Status s = send(r->d->data, sel::col_info, item_i32(attr::column_number, number), record);
  *out = static_cast<ColumnRecord*>(record.v.ptr);
  return failed(s) ? s : (*out ? 0 : st::attr_not_set);
}

Status table_render(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  RenderState r;
  r.self = self;
  r.d = table_adapter_data(self, context);
  Status s = push_frame(&r, &r.frame_depth);
  if (failed(s)) return s;
  s = run(&r, count, items);
  const Status c = clean_up(&r);
  return failed(s) ? s : c;
}
