// The rows of a multidimensional report table. Every pair of a row position
// and a column position gives one row: the level values of both tuples
// (`doLevels`) and the result's cell at that pair in the value column of its
// crossing record. Rows are written record by record, so that each record's
// rows follow each other in the stored table; the final output reads them
// back a group of records at a time.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/services/report_records.h"
#include "report/table_render.h"
#include "yol/include/data_records.h"

namespace {
namespace mc {
constexpr int32_t kTuple = 27, kTupleMembers = 5;
constexpr int32_t kItem = 26, kCaption = 17, kEncoding = 42, kStyleHolder = 22;
constexpr int32_t kResultSet = 30, kResultRows = 7;
constexpr int32_t kRow = 29, kRowCells = 6;
}  // namespace mc

const double kMissing = std::bit_cast<double>(uint64_t{0xFFFFFE0000000000});

bool is_text(const ColumnRecord* c) { return c->type == coltype::text || c->type == coltype::counted; }

// One member's level value and style.
Status level_value(RenderState* r, ModelRef member) {
  const Model m = render_model(r);
  ColumnRecord* c = nullptr;
  Status s = member_column(r, member, &c);
  if (failed(s) || !c) return s;
  char* at = r->row_buffer + c->row_offset;
  const std::string caption = handle_text(r, table_key(r->d, m.ref(mc::kItem, mc::kCaption, member)));
  if (is_text(c)) {
    if (failed(s = put_text(r, c, caption))) return s;
  } else {
    double value = kMissing;
    if (!caption.empty()) read_numeric(r->d, value_encoding(m.text(mc::kItem, mc::kEncoding, member)), caption, &value);
    std::memcpy(at, &value, sizeof value);
  }
  const StringHandle style = style_tail(r, m.ref(mc::kItem, mc::kStyleHolder, member));
  if (c->next) std::memcpy(r->row_buffer + c->next->row_offset, &style, sizeof style);
  return 0;
}

// The level values of every member of a tuple.
Status do_levels(RenderState* r, ModelRef tuple) {
  const Model m = render_model(r);
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  FrameScope frame(r, depth);
  ModelRef members = m.as_array(m.ref(mc::kTuple, mc::kTupleMembers, tuple));
  const int32_t count = members ? m.length(members) : 0;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    int32_t inner = 0;
    if (failed(s = push_frame(r, &inner))) return s;
    FrameScope member_frame(r, inner);
    s = level_value(r, m.element(members, i));
  }
  return s;
}

// Every value column missing or blank, every style empty: a row carries only
// what its own cell and levels give.
Status clear_row(RenderState* r) {
  ColumnRecord* c = nullptr;
  Status s = r->data_columns > 0 ? column_record(r, 1, &c) : 0;
  for (; !failed(s) && c; c = c->next) {
    char* at = r->row_buffer + c->row_offset;
    if (c->type == coltype::number) std::memcpy(at, &kMissing, sizeof kMissing);
    else if (is_text(c)) put_character_value({}, at, c->width);
    else if (c->type == coltype::handle) std::memset(at, 0, sizeof(StringHandle));
  }
  return s;
}

// The result's cells in row-major order.
std::vector<ModelRef> result_cells(RenderState* r) {
  const Model m = render_model(r);
  std::vector<ModelRef> cells;
  ModelRef rows = m.as_array(m.ref(mc::kResultSet, mc::kResultRows, r->first_result));
  for (int32_t i = 0; rows && i < m.length(rows); ++i) {
    ModelRef list = m.as_array(m.ref(mc::kRow, mc::kRowCells, m.element(rows, i)));
    for (int32_t k = 0; list && k < m.length(list); ++k) cells.push_back(m.element(list, k));
  }
  return cells;
}

// The measure term of a position of an axis (0 when the measures are elsewhere).
int32_t measure_at(const OlapAxis& axis, int32_t position) {
  if (!axis.measures) return 0;
  return axis.measure_of[static_cast<size_t>(position)];
}

struct Pair {
  int32_t record;
  int32_t row;     // -1: no row axis
  int32_t column;
};

// The pairs of positions with a cell, in the order of their records.
Status pairs_by_record(RenderState* r, std::vector<Pair>* out) {
  const OlapAxis& rows = r->row_axis;
  const OlapAxis& columns = r->column_axis;
  const int32_t row_count = rows.positions ? rows.count : 1;
  const int32_t column_count = columns.positions ? columns.count : 1;
  const int32_t across = std::max<int32_t>(1, size32(columns.measure_names.size()));
  for (int32_t y = 0; y < row_count; ++y)
    for (int32_t x = 0; x < column_count; ++x) {
      const int32_t ry = rows.positions ? measure_at(rows, y) : 0;
      const int32_t cx = columns.positions ? measure_at(columns, x) : 0;
      if (ry < 0 || cx < 0) continue;  // a position without a measure has no cell
      const int64_t record = int64_t{ry} * across + cx;
      if (record >= r->record_count) return st::bad_item;
      out->push_back({static_cast<int32_t>(record), rows.positions ? y : -1, columns.positions ? x : -1});
    }
  std::stable_sort(out->begin(), out->end(), [](const Pair& a, const Pair& b) { return a.record < b.record; });
  return 0;
}

Status write_pair(RenderState* r, const Pair& p, const std::vector<ModelRef>& cells) {
  const Model m = render_model(r);
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  FrameScope frame(r, depth);
  if (failed(s = clear_row(r))) return s;
  if (p.row >= 0 && failed(s = do_levels(r, m.element(r->row_axis.positions, p.row)))) return s;
  if (p.column >= 0 && failed(s = do_levels(r, m.element(r->column_axis.positions, p.column)))) return s;
  CrossingCell& record = r->records[p.record];
  ColumnRecord* value = nullptr;
  StringHandle name = record.value ? reinterpret_cast<StringHandle>(record.value->name) : nullptr;
  if (name && failed(s = column_by_name(r, name, &value))) return s;
  if (value) {
    const int64_t across = r->column_axis.positions ? r->column_axis.count : 1;
    const int64_t at = int64_t{p.row < 0 ? 0 : p.row} * across + std::max(0, p.column);
    ModelRef cell = at < static_cast<int64_t>(cells.size()) ? cells[static_cast<size_t>(at)] : nullptr;
    if (failed(s = do_value(r, cell, nullptr, value, nullptr))) return s;
  }
  if (failed(s = send(r->d->data, sel::put))) return s;
  ++record.rows_written;
  return 0;
}
}  // namespace

Status olap_rows(RenderState* r) {
  if ((!r->column_axis.positions && !r->row_axis.positions) || r->record_count == 0) return 0;
  std::vector<Pair> pairs;
  Status s = pairs_by_record(r, &pairs);
  if (failed(s)) return s;
  const std::vector<ModelRef> cells = result_cells(r);
  for (const Pair& p : pairs)
    if (failed(s = write_pair(r, p, cells))) return s;
  return 0;
}

Status olap_final_rows(RenderState* r) {
  TableAdapterData* d = r->d;
  Status s = 0;
  for (int32_t first = 0; first < r->record_count && !failed(s);) {
    int32_t end = first + 1;
    while (end < r->record_count && !r->records[end].group_start) ++end;
    s = send(d->data, sel::set_attrs, item_i32(attr::first_crossing, first), item_i32(attr::crossing_count, end - first));
    if (!failed(s)) s = read_back(r, std::max(0, r->records[first].rows_written));
    if (!failed(s)) s = send(d->data, sel::term, item_i32(attr::group_end, 1), item_i32(attr::delete_on_term, 0));
    first = end;
  }
  return s;
}
