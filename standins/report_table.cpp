// "Report"."Table": what a report-table view reads of a table of a report
// model: its view, style and settings, the template's model object, the row
// and column crossings, the crossing records and the texts of formatted cells.
// The crossing records (1109, 1110) are computed from the crossings' terms
// when they are read: one cell per row position and column position, whose
// value is the data column the column term names (the row term's when the
// column crossing names none) and whose format and style are that term's
// (a number without a format takes the default numeric form). Each record
// starts a group of its own: the rows of a multidimensional table are
// written record by record.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "standins/report_classes.h"
#include "host/services/report_records.h"

namespace {
constexpr int32_t kViewNameSize = 32;
constexpr int32_t kCharacterValues = 2;  // a variable's value kind (103)
constexpr int16_t kDefaultWidth = 12;
constexpr int16_t kBestForm = 99;        // the decimals code of the best form

struct TableData {
  Object* column_crossing;  // 1106
  Object* row_crossing;     // 1107
  CrossingCell* records;    // 1109: the crossing records, computed
  int32_t record_count;     // 1110
  CrossingValue* values;    // one per record
  PositionHeader* headers;  // the positions' headers: the row crossing's, then the column crossing's
  Object** row_header_list;     // 2672: one per row position (none without a row crossing)
  Object** column_header_list;  // 2671: one per column position
  int16_t* levels;          // the class levels of every record: the row crossing's, then the column crossing's
  Object* templ;            // 339: the template views read (set when the template takes the table)
  Object* computed_from[2]; // the crossings the records were computed from
  void* format_text;        // 1114: the last formatted text of a numeric cell (a string handle)
  void* group_style;        // 1116
  int32_t levels_across_first;
  int32_t levels_across_second;
  int32_t major_order;      // 3054
  int32_t break_direction;  // 3056
  void* style;              // 380
  void* kept;               // 3120: the model's object the table keeps
  int32_t ts;      // 371
  int32_t keep_blank_labels;        // 1102
  uint16_t view_length;     // 620: the view name, inline
  char view_name[kViewNameSize];
  // What the report views read besides; nothing here sets them.
  int32_t row_layout;       // 954
  int32_t page_break_as_body;  // 1100
  int32_t continuation;     // 1101
  void* box_text;           // 1113
  void* missing_style;      // 1718
  void* row_level_flags;    // 2674
  void* column_level_flags; // 2675
  void* item_cell_style;    // 1138: when unset, the template's
};

#define YOL_FIELD(id, field, type) {attr::id, static_cast<int32_t>(offsetof(TableData, field)), attraccess::read_write, type, 0, 0, 0}
const AttributeDeclaration kAttributes[] = {
    YOL_FIELD(column_crossing, column_crossing, ty::object),
    YOL_FIELD(row_crossing, row_crossing, ty::object),
    {attr::crossing_records, -1, attraccess::read_write, ty::v64, 0, 0, 0},
    {attr::position_count, -1, attraccess::read_write, ty::i32, 0, 0, 0},
    YOL_FIELD(format_text, format_text, ty::handle),
    YOL_FIELD(group_style, group_style, ty::v64),
    {attr::column_headers, -1, attraccess::read_write, ty::v64, 0, 0, 0},
    {attr::row_headers, -1, attraccess::read_write, ty::v64, 0, 0, 0},
    YOL_FIELD(template_name, templ, ty::object),
    YOL_FIELD(levels_across_first, levels_across_first, ty::i32),
    YOL_FIELD(levels_across_second, levels_across_second, ty::i32),
    YOL_FIELD(major_order, major_order, ty::i32),
    YOL_FIELD(break_direction, break_direction, ty::i32),
    YOL_FIELD(style, style, ty::v64),
    YOL_FIELD(kept_object, kept, ty::v64),
    YOL_FIELD(ts, ts, ty::i32),
    {attr::keep_blank_labels, static_cast<int32_t>(offsetof(TableData, keep_blank_labels)), attraccess::read_write, ty::flag, 31, 0, 0},
    {attr::view_class, static_cast<int32_t>(offsetof(TableData, view_length)), attraccess::read_write, ty::text,
     kViewNameSize, 0, 0},
    YOL_FIELD(row_layout, row_layout, ty::i32),
    {attr::page_break_as_body, static_cast<int32_t>(offsetof(TableData, page_break_as_body)), attraccess::read_write, ty::flag, 0, 0, 0},
    {attr::continue_region, static_cast<int32_t>(offsetof(TableData, continuation)), attraccess::read_write, ty::flag, 0, 0, 0},
    YOL_FIELD(box_text, box_text, ty::handle),
    YOL_FIELD(missing_style, missing_style, ty::v64),
    YOL_FIELD(row_level_flags, row_level_flags, ty::v64),
    YOL_FIELD(column_level_flags, column_level_flags, ty::v64),
    {attr::item_cell_style, -1, attraccess::read_write, ty::v64, 0, 0, 0},
};
#undef YOL_FIELD
const char* const kModules[] = {"STANDINS"};

TableData* data(Object* self, const ClassRecord* context) { return data_of<TableData>(self, context); }

PositionHeader position_header(int32_t position, const std::vector<int16_t>& levels) {
  PositionHeader h{};
  h.mark = kPositionHeaderMark;
  h.position = position;
  h.level_count = size32(levels.size());
  std::copy(levels.begin(), levels.end(), h.levels);
  return h;
}

// The terms of a crossing that are positions (a header term is not).
std::vector<const ExpressionTerm*> positions(Object* crossing) {
  std::vector<const ExpressionTerm*> out;
  for (int32_t i = 0; i < crossing_term_count(crossing); ++i)
    if (const ExpressionTerm* t = crossing_term(crossing, i); t->kind != 1) out.push_back(t);
  return out;
}

// The class levels a crossing's class terms name (their template variables'
// numbers), outermost first.
std::vector<int16_t> class_levels(Object* crossing) {
  std::vector<int16_t> out;
  for (int32_t i = 0; i < crossing_term_count(crossing); ++i) {
    const ExpressionTerm* t = crossing_term(crossing, i);
    const auto* v = static_cast<const TemplateVariable*>(t->variable);
    if (t->kind == 1 && v && v->kind == 1 && v->number > 0 && v->number <= INT16_MAX)
      out.push_back(static_cast<int16_t>(v->number));
  }
  return out;
}

void* block(Object* self, int64_t size) { return size > 0 ? pool_alloc(self->pool, size) : nullptr; }

void drop_records(Object* self, TableData* d) {
  for (void* b : {static_cast<void*>(d->records), static_cast<void*>(d->values), static_cast<void*>(d->headers),
                  static_cast<void*>(d->row_header_list), static_cast<void*>(d->column_header_list),
                  static_cast<void*>(d->levels)})
    if (b) pool_free(self->pool, b);
  d->records = nullptr;
  d->values = nullptr;
  d->headers = nullptr;
  d->row_header_list = d->column_header_list = nullptr;
  d->levels = nullptr;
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
  const std::vector<int16_t> row_levels = class_levels(d->row_crossing);
  const std::vector<int16_t> column_levels = class_levels(d->column_crossing);
  // A position header holds so many levels; a deeper crossing is refused.
  if (row_levels.size() > kMostHeaderLevels || column_levels.size() > kMostHeaderLevels) return st::bad_item;
  const int64_t level_count = static_cast<int64_t>(row_levels.size() + column_levels.size());
  const int64_t row_headers = d->row_crossing ? row_count : 0;
  d->values = static_cast<CrossingValue*>(block(self, count * static_cast<int64_t>(sizeof(CrossingValue))));
  d->records = static_cast<CrossingCell*>(block(self, count * static_cast<int64_t>(sizeof(CrossingCell))));
  d->headers = static_cast<PositionHeader*>(block(self, (row_headers + column_count) * static_cast<int64_t>(sizeof(PositionHeader))));
  d->row_header_list = static_cast<Object**>(block(self, row_headers * static_cast<int64_t>(sizeof(Object*))));
  d->column_header_list = static_cast<Object**>(block(self, column_count * static_cast<int64_t>(sizeof(Object*))));
  d->levels = static_cast<int16_t*>(block(self, level_count * static_cast<int64_t>(sizeof(int16_t))));
  if (!d->values || !d->records || !d->headers || (row_headers > 0 && !d->row_header_list) || !d->column_header_list ||
      (level_count > 0 && !d->levels)) {
    drop_records(self, d);
    return st::out_of_memory;
  }
  std::copy(row_levels.begin(), row_levels.end(), d->levels);
  std::copy(column_levels.begin(), column_levels.end(), d->levels + row_levels.size());
  PositionHeader* h = d->headers;
  for (int64_t r = 0; r < row_headers; ++r, ++h) {
    *h = position_header(static_cast<int32_t>(r), row_levels);
    d->row_header_list[r] = reinterpret_cast<Object*>(h);
  }
  for (int64_t c = 0; c < column_count; ++c, ++h) {
    *h = position_header(static_cast<int32_t>(c), column_levels);
    d->column_header_list[c] = reinterpret_cast<Object*>(h);
  }
  for (int64_t r = 0; r < row_count; ++r)
    for (int64_t c = 0; c < column_count; ++c) {
      const int64_t at = r * column_count + c;
      const ExpressionTerm* term = columns.empty() ? rows[static_cast<size_t>(r)] : columns[static_cast<size_t>(c)];
      const auto* v = static_cast<const TemplateVariable*>(term->variable);
      d->values[at].name = v ? reinterpret_cast<int64_t>(v->name_handle) : 0;
      d->values[at].level_columns = d->levels;
      d->values[at].level_column_count = static_cast<int32_t>(level_count);
      CrossingCell& cell = d->records[at];
      cell.value = &d->values[at];
      cell.group_start = 1;
      if (term->cell_style) cell.style = *static_cast<const TemplateStyle*>(term->cell_style);
      if (const auto* f = static_cast<const TemplateFormat*>(term->format)) {
        cell.format.width = static_cast<int16_t>(f->width);
        cell.format.decimals = static_cast<int16_t>(f->decimals);
      } else if (!v || v->value_kind != kCharacterValues) {
        // A number without a format of its own shows in the default numeric form.
        cell.format.width = kDefaultWidth;
        cell.format.decimals = kBestForm;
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
  switch (items[0].id) {
    case attr::crossing_records: answer_ptr(items[0], d->records); break;
    case attr::row_headers: answer_ptr(items[0], d->row_header_list); break;
    case attr::column_headers: answer_ptr(items[0], d->column_header_list); break;
    default: answer_i32(items[0], d->record_count); break;
  }
  return 0;
}

// 1138: the data cells' style; unset, the template's (multidimensional
// tables give it to the template).
Status item_cell_style(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  if (count < 1 || !items) return st::bad_item;
  TableData* d = data(self, context);
  if (selector == sel::set_attrs) {
    d->item_cell_style = items[0].v.ptr;
    return 0;
  }
  void* style = d->item_cell_style;
  if (!style && d->templ) {
    AttributeItem own = item_of(attr::item_cell_style, ty::v64);
    if (!failed(send(d->templ, sel::get_attrs, own))) style = own.v.ptr;
  }
  answer_ptr(items[0], style);
  return 0;
}

// 263, as a destination's adapter asks an output's template for its page
// settings (an output's template field holds the report table): none of its
// own (-1 each, the adapter's defaults), no flags.
Status export_interface(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::page_setting_1 || it.id == attr::page_setting_2) answer_i32(it, -1);
  return 0;
}

Status table_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  drop_records(self, data(self, context));
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

constexpr Method kMethods[] = {
    {sel::delete_, table_delete, Bind::instance},
    {sel::export_interface, export_interface, Bind::instance},
    {attr::crossing_records, records, Bind::accessor},
    {attr::position_count, records, Bind::accessor},
    {attr::row_headers, records, Bind::accessor},
    {attr::column_headers, records, Bind::accessor},
    {attr::item_cell_style, item_cell_style, Bind::accessor},
};
}  // namespace

Status report_table_setup(ClassRequest* request) {
  return setup_class(request, {"REPORT", "TABLE", "BASE.OBJECT", kModules, kAttributes, sizeof(TableData)}, kMethods);
}

Status report_header_positions(Object* const* headers, int32_t count, int32_t, const int64_t* level_indexes,
                               const int64_t* level_counts, int32_t* out) {
  if (!headers || !out || count < 0) return st::bad_item;
  for (int32_t i = 0; i < count; ++i) {
    const auto* h = reinterpret_cast<const PositionHeader*>(headers[i]);
    if (!h || h->mark != kPositionHeaderMark || h->level_count < 0 || h->level_count > kMostHeaderLevels)
      return st::no_method;
    int64_t span = 1, within = 0;
    for (int32_t k = 0; k < h->level_count; ++k) {
      const int32_t j = h->levels[k];
      if (j < 1 || !level_indexes || !level_counts) return st::bad_item;
      const int64_t values = std::max<int64_t>(1, level_counts[j]);
      const int64_t index = level_indexes[j - 1];
      if (index < 0 || index >= values) return st::bad_item;
      within = within * values + index;
      span *= values;
      if (span > INT32_MAX) return st::bad_item;
    }
    const int64_t value = 1 + int64_t{h->position} * span + within;
    if (value > INT32_MAX) return st::bad_item;
    out[i] = static_cast<int32_t>(value);
  }
  return 0;
}
