// "Report"."Table": what a report-table view reads of a table of a report
// model: its view, style and settings, the template's model object, the row
// and column crossings, the crossing records and the texts of formatted cells.
// The crossing records (1109, 1110) are computed from the crossings' terms
// when they are read: one cell per row position and column position, whose
// value is the data column the column term names (the row term's when the
// column crossing names none) and whose format is that term's. Each record
// starts a group of its own: the rows of a multidimensional table are
// written record by record.
#include <climits>
#include <cstring>
#include <vector>

#include "host/methods.h"
#include "host/pools.h"
#include "host/report_classes.h"
#include "host/report_records.h"

namespace {
constexpr int32_t kViewNameSize = 32;

struct TableData {
  Object* column_crossing;  // 1106
  Object* row_crossing;     // 1107
  CrossingCell* records;    // 1109: the crossing records, computed
  int32_t record_count;     // 1110
  CrossingValue* values;    // one per column position
  Object* computed_from[2]; // the crossings the records were computed from
  void* format_text;        // 1114: the last formatted text of a numeric cell (a string handle)
  void* group_style;        // 1116
  void* column_headers;     // 2671
  void* row_headers;        // 2672
  int32_t option_3051;
  int32_t option_3053;
  int32_t major_order;      // 3054
  int32_t break_direction;  // 3056
  void* style;              // 380
  void* kept;               // 3120: the model's object the table keeps
  int32_t setting_371;      // 371
  int32_t flag_1102;        // 1102
  uint16_t view_length;     // 620: the view name, inline
  char view_name[kViewNameSize];
};

#define YOL_FIELD(id, field, type) {attr::id, static_cast<int32_t>(offsetof(TableData, field)), attraccess::read_write, type, 0, 0, 0}
const AttributeDeclaration kAttributes[] = {
    YOL_FIELD(column_crossing, column_crossing, ty::object),
    YOL_FIELD(row_crossing, row_crossing, ty::object),
    {attr::crossing_records, -1, attraccess::read_write, ty::v64, 0, 0, 0},
    {attr::position_count, -1, attraccess::read_write, ty::i32, 0, 0, 0},
    YOL_FIELD(format_text, format_text, ty::handle),
    YOL_FIELD(group_style, group_style, ty::v64),
    YOL_FIELD(column_headers, column_headers, ty::v64),
    YOL_FIELD(row_headers, row_headers, ty::v64),
    YOL_FIELD(table_option_3051, option_3051, ty::i32),
    YOL_FIELD(table_option_3053, option_3053, ty::i32),
    YOL_FIELD(major_order, major_order, ty::i32),
    YOL_FIELD(break_direction, break_direction, ty::i32),
    YOL_FIELD(style, style, ty::v64),
    YOL_FIELD(kept_object, kept, ty::v64),
    YOL_FIELD(ts, setting_371, ty::i32),
    {attr::table_flag_1102, static_cast<int32_t>(offsetof(TableData, flag_1102)), attraccess::read_write, ty::flag, 31, 0, 0},
    {attr::view_class, static_cast<int32_t>(offsetof(TableData, view_length)), attraccess::read_write, ty::text,
     kViewNameSize, 0, 0},
};
#undef YOL_FIELD
const char* const kModules[] = {"HOST    "};

TableData* data(Object* self, const ClassRecord* context) { return data_of<TableData>(self, context); }

// The terms of a crossing that are positions (a header term is not).
std::vector<const ExpressionTerm*> positions(Object* crossing) {
  std::vector<const ExpressionTerm*> out;
  for (int32_t i = 0; i < crossing_term_count(crossing); ++i)
    if (const ExpressionTerm* t = crossing_term(crossing, i); t->kind != 1) out.push_back(t);
  return out;
}

void drop_records(Object* self, TableData* d) {
  if (d->records) pool_free(self->pool, d->records);
  if (d->values) pool_free(self->pool, d->values);
  d->records = nullptr;
  d->values = nullptr;
  d->record_count = 0;
  d->computed_from[0] = d->computed_from[1] = nullptr;
}

// The records of the crossings as they are now.
Status compute(Object* self, TableData* d) {
  if (d->records && d->computed_from[0] == d->column_crossing && d->computed_from[1] == d->row_crossing) return 0;
  drop_records(self, d);
  const auto columns = positions(d->column_crossing);
  const auto rows = positions(d->row_crossing);
  if (rows.empty() && columns.empty()) return 0;
  const int64_t row_count = rows.empty() ? 1 : static_cast<int64_t>(rows.size());
  const int64_t column_count = columns.empty() ? 1 : static_cast<int64_t>(columns.size());
  const int64_t count = row_count * column_count;
  if (count > INT32_MAX / static_cast<int64_t>(sizeof(CrossingCell))) return st::bad_item;
  d->values = static_cast<CrossingValue*>(pool_alloc(self->pool, count * static_cast<int64_t>(sizeof(CrossingValue))));
  d->records = d->values ? static_cast<CrossingCell*>(pool_alloc(self->pool, count * static_cast<int64_t>(sizeof(CrossingCell))))
                         : nullptr;
  if (!d->records) {
    drop_records(self, d);
    return st::out_of_memory;
  }
  for (int64_t r = 0; r < row_count; ++r)
    for (int64_t c = 0; c < column_count; ++c) {
      const int64_t at = r * column_count + c;
      const ExpressionTerm* term = columns.empty() ? rows[static_cast<size_t>(r)] : columns[static_cast<size_t>(c)];
      const auto* v = static_cast<const TemplateVariable*>(term->variable);
      d->values[at].name = v ? reinterpret_cast<int64_t>(v->name_handle) : 0;
      CrossingCell& cell = d->records[at];
      cell.value = &d->values[at];
      cell.group_start = 1;
      if (const auto* f = static_cast<const TemplateFormat*>(term->format)) {
        cell.format.width = static_cast<int16_t>(f->width);
        cell.format.decimals = static_cast<int16_t>(f->decimals);
      }
    }
  d->record_count = static_cast<int32_t>(count);
  d->computed_from[0] = d->column_crossing;
  d->computed_from[1] = d->row_crossing;
  return 0;
}

// 1109 and 1110: read only; computed on reading.
Status records(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  if (count < 1 || !items) return st::bad_item;
  TableData* d = data(self, context);
  Status s = compute(self, d);
  if (failed(s)) return s;
  if (items[0].id == attr::crossing_records) answer_ptr(items[0], d->records);
  else answer_i32(items[0], d->record_count);
  return 0;
}

Status table_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  drop_records(self, data(self, context));
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

constexpr Method kMethods[] = {
    {sel::delete_, table_delete, Bind::instance},
    {attr::crossing_records, records, Bind::accessor},
    {attr::position_count, records, Bind::accessor},
};
}  // namespace

Status report_table_setup(ClassRequest* request) {
  return setup_class(request, {"REPORT", "TABLE", "BASE.OBJECT", kModules, kAttributes, sizeof(TableData)}, kMethods);
}
