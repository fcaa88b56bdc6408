// The rows of a relational report table: each model row written once into the
// row buffer, cell by cell with its style text, and put to the staging
// document; then the character columns get the width of their longest value.
#include <bit>
#include <cstring>
#include <string>

#include "host/core/tasks.h"
#include "report/table_render.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace {
namespace mc {
// Ids for the Model accessors, passed as a class id followed by a field id of that class. A field
// id means nothing without its class, so the two must be changed together.
constexpr int32_t kStyle = 6, kStyleText = 18;
constexpr int32_t kCell = 28, kCellStyle = 19, kNoValue = 44, kFormatted = 11, kRaw = 53;
constexpr int32_t kRow = 29, kRowCells = 6;
constexpr int32_t kResultSet = 30, kResultRows = 7;
constexpr int32_t kColumn = 31, kColumnEncoding = 20;
}  // namespace mc

constexpr char kStagingTemplate[] = "Base.Document.Table";
constexpr char kStagingDestination[] = "DOCUMENT";
// The ordinary missing value (bit pattern 0xFFFFFE0000000000).
const double kMissing = std::bit_cast<double>(uint64_t{0xFFFFFE0000000000});
// A style override list starts with "{" and holds at least "{x=y}".
constexpr size_t kShortestOverride = 4;

// There is one row buffer for all rows, so a cell that is not written again would still hold the
// value of the row before. do_value therefore stores something for a cell even when it has no
// value.
char* value_address(const RenderState* r, const ColumnRecord* c) {
  return r->row_buffer + c->row_offset;
}

std::string text_of(RenderState* r, StringHandle h) { return handle_text(r, h); }

// The model's column object decides when there is one. Without it, the data object is asked for
// the "encoding" scalar of the column with this number, and a failed lookup gives an empty string
// instead of an error.
std::string encoding_of(RenderState* r, ModelRef column, const ColumnRecord* c) {
  const Model m = render_model(r);
  if (column) return m.text(mc::kColumn, mc::kColumnEncoding, column);
  AttributeItem value = item_of(attr::scalar_value, ty::handle);
  AttributeItem name = handle_item(attr::scalar_name, render_text(r, "encoding"));
  if (failed(send(r->d->data, sel::col_info, item_i32(attr::column_number, c->number), name, value))) return {};
  return text_of(r, static_cast<StringHandle>(value.v.ptr));
}

}  // namespace

StringHandle style_tail(RenderState* r, ModelRef holder) {
  // Only the part from the first brace on is kept: "S{a=b}" gives "{a=b}". A null holder, a text
  // without a brace or a tail as short as "{}" gives a null handle, which do_value stores as it
  // is.
  const Model m = render_model(r);
  const std::string text = holder ? m.text(mc::kStyle, mc::kStyleText, holder) : std::string();
  const size_t brace = text.find('{');
  if (brace == std::string::npos || text.size() - brace < kShortestOverride) return nullptr;
  return render_text(r, std::string_view(text).substr(brace));
}

std::string handle_text(RenderState* r, StringHandle h) {
  if (!h) return {};
  const char* text = nullptr;
  int32_t length = 0;
  // A failed lookup, a null pointer and a length of zero or less all end as an empty string, so
  // callers can't tell a bad handle from an empty text.
  if (failed(yolv::yolgstr(r->d->adapter.string_manager, h, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

Status put_text(RenderState* r, const ColumnRecord* c, std::string_view text) {
  // The value goes straight into the row buffer, bounded by the column's current width. The
  // returned length n feeds the running maximum kept by column name in r->widths; without that
  // dictionary nothing is recorded.
  const int32_t n = put_character_value(text, value_address(r, c), c->width);
  if (!r->widths) return 0;
  AttributeItem seen = item_of(0, ty::i32);
  Status s = send(r->widths, sel::get, handle_item(0, c->name), seen);
  // The first value of a column finds no entry, which must count as a maximum of 0 and not as an
  // error. For returned lengths 3, 7 and 5, the first two are stored and the third is skipped,
  // because 7 >= 5. A length of 0 makes no entry.
  if (status_is(s, st::assoc_absent)) s = 0, seen = item_i32(0, 0);
  if (failed(s) || item_int(seen) >= n) return s;
  return send(r->widths, sel::add, handle_item(0, c->name), item_i32(0, n));
}

Status column_by_name(RenderState* r, StringHandle name, ColumnRecord** out) {
  AttributeItem number = item_of(attr::column_number_out, ty::i32);
  AttributeItem record = item_of(attr::column_record, ty::v64);
  // Both the number and the record are requested, but only the record is handed out. On failure
  // *out is set to null, so a caller's old pointer does not survive the call.
  Status s = send(r->d->data, sel::col_info, handle_item(attr::column_name, name), number, record);
  *out = failed(s) ? nullptr : static_cast<ColumnRecord*>(record.v.ptr);
  return s;
}

// One cell into its value column and the style column behind it.
Status do_value(RenderState* r, ModelRef cell, ModelRef column, const ColumnRecord* c, ModelRef style_source) {
  const Model m = render_model(r);
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  // A style source given by the caller replaces the cell's own style altogether; write_rows uses
  // this for the total row. The lookup happens inside the frame pushed above, which is popped on
  // the single way out below.
  const StringHandle style = style_tail(r, style_source ? style_source : m.ref(mc::kCell, mc::kCellStyle, cell));
  const bool no_value = m.truth(mc::kCell, mc::kNoValue, cell);
  ModelRef formatted = m.ref(mc::kCell, mc::kFormatted, cell);
  const bool character = c->type == coltype::text || c->type == coltype::counted;
  double* number = reinterpret_cast<double*>(value_address(r, c));
  if (formatted) {
    const std::string text = text_of(r, table_key(r->d, formatted));
    if (character) {
      s = put_text(r, c, text);
    } else {
      // A numeric column can't hold the formatted text, so the row gets the missing value and the
      // text goes to the report table as its format text. The missing value is a NaN: copy its
      // bits, and don't test for it with ==, which is false even against itself.
      std::memcpy(number, &kMissing, sizeof kMissing);
      if (!text.empty())
        s = send(r->d->report_table, sel::set_attrs, handle_item(attr::format_text, render_text(r, text)));
    }
  } else {
    // The no-value mark matters only here: a cell with a formatted value uses that value whatever
    // the mark says.
    ModelRef raw = no_value ? nullptr : m.ref(mc::kCell, mc::kRaw, cell);
    const std::string text = raw ? text_of(r, table_key(r->d, raw)) : std::string();
    if (character) {
      s = put_text(r, c, text);
    } else {
      // The missing value is stored first and overwritten only if the text is not empty and
      // read_numeric accepts it. An unreadable number thus ends as missing and not as the number
      // of the row before.
      std::memcpy(number, &kMissing, sizeof kMissing);
      double value = 0;
      if (!text.empty() && read_numeric(r->d, value_encoding(encoding_of(r, column, c)), text, &value))
        std::memcpy(number, &value, sizeof value);
    }
  }
  const ColumnRecord* style_column = c->next;
  // The style column receives the handle itself, not the characters, so it needs room for a
  // pointer. A null handle is copied too, which clears the style left by the previous row.
  if (!failed(s) && style_column) std::memcpy(value_address(r, style_column), &style, sizeof style);
  pop_frame(r, depth);
  return s;
}

namespace {
Status write_rows(RenderState* r) {
  TableAdapterData* d = r->d;
  const Model m = render_model(r);
  // The count comes from finish_axes, which reads it from the report table, so the template stage
  // has to run before any row is put.
  Status s = send(d->data, sel::set_attrs, item_i32(attr::crossing_count, r->record_count));
  if (failed(s)) return s;
  ModelRef rows = m.as_array(m.ref(mc::kResultSet, mc::kResultRows, r->first_result));
  const int32_t count = rows ? m.length(rows) : 0;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    ModelRef cells = m.as_array(m.ref(mc::kRow, mc::kRowCells, m.element(rows, i)));
    // Only the last row takes the total style: with 5 rows that is i == 4. If the axes found no
    // such style this stays null and the cells use their own.
    ModelRef style = i == count - 1 ? r->total_row_style : nullptr;
    const int32_t given = cells ? m.length(cells) : 0;
    for (int32_t k = 0; k < r->column_count && !failed(s); ++k) {
      ColumnRecord* c = nullptr;
      // Value columns have the odd numbers and their style columns follow them, so k = 0, 1, 2
      // gives columns 1, 3, 5. A failure breaks out instead of returning, so that the row's frame
      // is still popped and the incomplete row is not put.
      if (failed(s = column_record(r, 2 * k + 1, &c))) break;
      // A row short of cells leaves the rest without values.
      s = do_value(r, k < given ? m.element(cells, k) : nullptr, m.element(r->columns, k), c, style);
    }
    if (!failed(s)) s = send(d->data, sel::put);
    pop_frame(r, depth);
  }
  return s;
}

// Character columns as wide as their longest value.
Status final_widths(RenderState* r) {
  if (!r->widths) return 0;
  Status s = 0;
  for (int32_t n = 1; n <= r->data_columns && !failed(s); ++n) {
    ColumnRecord* c = nullptr;
    if (failed(s = column_record(r, n, &c))) return s;
    AttributeItem seen = item_of(0, ty::i32);
    s = send(r->widths, sel::get, handle_item(0, c->name), seen);
    // No entry means that put_text recorded no length above 0 for this column, as with numeric and
    // style columns. Its width is left alone.
    if (status_is(s, st::assoc_absent)) {
      s = 0;
      continue;
    }
    if (failed(s)) return s;
    c->width = item_int(seen);
    // The data object keeps what it needs of a column for its puts: it
    // takes the column again, else the rows read back are put at the old width.
    s = send(r->d->data, sel::set_col, item_i32(attr::column_number, n));
  }
  return s;
}
}  // namespace

Status render_rows(RenderState* r) {
  TableAdapterData* d = r->d;
  Object* manager = d->adapter.output_manager;
  Object* server = d->adapter.yol.session ? d->adapter.yol.session->server.object : nullptr;
  // The counter lives in the adapter data, so successive renders with the same adapter open their
  // staging destination under different identities.
  r->staging_identity = ++d->staging_count;
  // The internal destination runs in the render's task context.
  AttributeItem staging = item_obj_out(attr::result_object);
  Status s = send(server, sel::presentation, item_text(attr::keyword, kStagingDestination),
                  item_i64(attr::identity, r->staging_identity), item_flag(attr::internal, 1),
                  item_flag(attr::keep_open, 1), item_ptr(attr::task_context, host_current_context()), staging);
  if (failed(s)) return s;
  r->staging_open = true;
  if (staging.type == ty::object && staging.v.obj) obj_ref_link(&r->staging, staging.v.obj);
  r->routed = true;
  if (failed(s = send(manager, sel::dest, item_text(attr::query_name, kStagingDestination)))) return s;
  uint32_t* options = d->adapter.yol.options;
  // Only the staging bit is saved and put back around add_output. Other option bits changed during
  // that call are kept, and the bit is restored before the status is looked at, so a failure
  // doesn't leave it set.
  const uint32_t saved = options ? *options & kReportStagingOption : 0;
  if (options) *options |= kReportStagingOption;
  AttributeItem out = item_obj_out(attr::positional);
  s = send(manager, sel::add_output, out, item_obj(attr::data_object, d->data),
           handle_item(attr::template_name, render_text(r, kStagingTemplate)));
  if (options) *options = (*options & ~kReportStagingOption) | saved;
  if (failed(s)) return s;
  r->output = out.v.obj;
  if (failed(s = d->relational ? write_rows(r) : olap_rows(r))) return s;
  // The rows end as a group: the same data object takes them again for the final output.
  if (failed(s = send(d->data, sel::term, item_i32(attr::group_end, 1), item_i32(attr::delete_on_term, 0)))) return s;
  // The pointer is kept in a local because r->output is cleared before end_output is sent.
  // keep_document_entry still runs with r->output set, while a failed end leaves no reference to
  // the ended output in the render state.
  Object* staged = r->output;
  // Where the staging document keeps the output is read before the output ends.
  if (failed(s = keep_document_entry(r))) return s;
  r->output = nullptr;
  if (failed(s = send(manager, sel::end_output, item_obj(attr::positional, staged)))) return s;
  if (failed(s = route_all_but_listing(r))) return s;
  // Widths change last, because put_text passes the current width for every value it writes and
  // the longest length is known only after the final row.
  return final_widths(r);
}
