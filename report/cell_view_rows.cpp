// BI.CELL_VIEW's rows: every row of a delivery gives one cell for each
// crossing record of the current data. The row's class-level values place
// the cell (through the report service or, without class levels, the row
// number and the crossing's counter); a value that falls on a cell already
// filed goes one stack level further down. Each cell also files a heading
// for its output row and one for its output column.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/narrowing.h"
#include "host/services/report_expression.h"
#include "host/services/report_service.h"
#include "report/cell_view_rows.h"
#include "host/services/report_records.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

// The report table hands its crossings over as the host's cell records.
static_assert(sizeof(CrossingCell) == kCrossingRecordSize);

namespace {
constexpr Status kBadValueType = st::make(0x8000802Au);
constexpr int32_t kHeadingRow = -2;
constexpr int32_t kHeadingColumn = -1;

// The text of a text column in a row: its stored length before the value, its
// bytes in place (fixed width) or behind a pointer (varying length).
bool column_text(const ColumnRecord* c, const uint8_t* row, std::string_view* text) {
  int32_t length = 0;
  std::memcpy(&length, row + c->row_offset - 4, 4);
  if (length < 0 || (c->width > 0 && length > c->width)) return false;
  const char* bytes = reinterpret_cast<const char*>(row + c->row_offset);
  if (c->width == 0) std::memcpy(&bytes, row + c->row_offset, sizeof bytes);
  if (!bytes && length > 0) return false;
  *text = std::string_view(bytes ? bytes : "", static_cast<size_t>(length));
  return true;
}

std::string_view trim_right(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// A row's value of a column as an item. Texts become string handles of the
// view's manager, or, with `counted_text`, counted texts without trailing
// blanks (kept in `keep`).
Status row_value(const ColumnRecord* c, const uint8_t* row, Object* manager, bool counted_text, std::string* keep,
                 AttributeItem* out) {
  if (!c) return st::attr_not_set;
  const uint8_t* at = row + c->row_offset;
  *out = item_of(attr::positional, static_cast<uint16_t>(c->type));
  switch (c->type) {
    case coltype::byte: std::memcpy(&out->v.b, at, 1); return 0;
    case coltype::i16: std::memcpy(&out->v.i16, at, 2); return 0;
    case coltype::i32: std::memcpy(&out->v.i32, at, 4); return 0;
    case coltype::i64: std::memcpy(&out->v.i64, at, 8); return 0;
    case coltype::handle: std::memcpy(&out->v.ptr, at, 8); return 0;
    case coltype::number:
      std::memcpy(&out->v.d, at, static_cast<size_t>(std::clamp(c->width, 0, 8)));
      return 0;
    case coltype::counted:
    case coltype::zero_text: {
      std::string_view text;
      if (!column_text(c, row, &text)) return st::stream_unreadable;
      if (counted_text && c->given_type != coltype::text) {
        *keep = std::string(trim_right(text));
        *out = item_text(attr::positional, *keep);
        return 0;
      }
      *out = item_of(attr::positional, ty::handle);
      out->v.ptr = yolv::yolstxt(manager, text.data(), size32(text.size()));
      return 0;
    }
    default: return kBadValueType;
  }
}

}  // namespace

Object* cell_view_dictionary(const void* variable) {
  return variable ? static_cast<const TemplateVariable*>(variable)->dictionary : nullptr;
}

namespace {
struct ClassColumn {
  StringHandle name = nullptr;
  int32_t width = 0;
  Object* dictionary = nullptr;
  ColumnRecord* column = nullptr;
};

Status describe_class_column(CellViewData* d, int32_t j, ClassColumn* out) {
  const OutputInterface& io = d->base.view.interface_copy;
  AttributeItem name = item_of(attr::name, ty::handle);
  AttributeItem width = item_of(attr::max_length, ty::i32);
  Status s = send(io.data, sel::class_level, item_i32(attr::positional, j), name, width);
  if (failed(s)) return s;
  out->name = static_cast<StringHandle>(name.v.ptr);
  out->width = item_int(width);
  AttributeItem variable = item_of(attr::positional, ty::v64);
  AttributeItem create = item_of(attr::variable_create, ty::byte);
  create.v.b = 1;
  AttributeItem key = item_of(attr::positional, ty::handle);
  key.v.ptr = out->name;
  // A level without a template variable is answered by the data object.
  if (!failed(send(io.templ, sel::find_variable, key, variable, create)))
    out->dictionary = cell_view_dictionary(variable.v.ptr);
  AttributeItem column = item_of(attr::column_record, ty::v64);
  AttributeItem by_name = item_of(attr::column_name, ty::handle);
  by_name.v.ptr = out->name;
  s = send(io.data, sel::col_info, by_name, column);
  out->column = static_cast<ColumnRecord*>(column.v.ptr);
  return failed(s) ? s : (out->column ? 0 : st::attr_not_set);
}

// The 1-based number of the row's value among the values of class level j;
// 0 when the value dictionary does not hold it (the crossing makes no cell).
Status level_number(CellViewData* d, int32_t j, const ClassColumn& cc, int32_t* number) {
  const OutputInterface& io = d->base.view.interface_copy;
  const uint8_t* row = d->current_record;
  *number = 0;
  if (cc.dictionary && d->level_counts[j] != 0) {
    std::string keep;
    AttributeItem value{};
    Status s = row_value(cc.column, row, io.string_manager, true, &keep, &value);
    if (failed(s)) return s;
    AttributeItem answer = item_of(attr::positional, ty::i32);
    s = send(cc.dictionary, sel::get, value, answer);
    if (status_is(s, st::assoc_absent)) {
      if (value.type == ty::text && value.v.counted.len == 0) *number = 1;
      return 0;
    }
    if (failed(s)) return s;
    *number = item_int(answer);
    return 0;
  }
  // The data object reads the value at its level's width: a text shorter than
  // that is handed over as a blank-filled copy, never filled in the row.
  const void* address = row + cc.column->row_offset;
  std::string filled;
  if (column_is_text(cc.column) && cc.width > cc.column->width) {
    std::string_view text;
    if (!column_text(cc.column, row, &text)) return st::stream_unreadable;
    filled.assign(static_cast<size_t>(cc.width), ' ');
    filled.replace(0, std::min(text.size(), filled.size()), text.substr(0, filled.size()));
    address = filled.data();
  }
  AttributeItem answer = item_of(attr::positional, ty::i64);
  Status s = send(io.data, sel::class_level_value, item_i64(attr::positional, j), answer,
                  item_ptr(attr::value_address, const_cast<void*>(address)));
  if (failed(s)) return s;
  *number = item_int(answer);
  return 0;
}

// The level indexes of the current row for crossing q; `placed` false when a
// value is not among its level's values.
Status level_indexes(CellViewData* d, const CrossingCell* q, bool* placed) {
  *placed = true;
  const CrossingValue* v = q->value;
  const int32_t count = v ? v->level_column_count : 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = v->level_columns ? v->level_columns[i] : 0;
    if (j < 1 || j > d->base.class_levels) return st::bad_item;
    ClassColumn cc;
    Status s = describe_class_column(d, j, &cc);
    if (failed(s)) return s;
    int32_t number = 0;
    if (failed(s = level_number(d, j, cc, &number))) return s;
    if (number < 1) {
      *placed = false;
      return 0;
    }
    d->level_indexes[j - 1] = number - 1;
  }
  return 0;
}

// get_or_add through fail_over; the cell and whether its key was there.
Status file_key(Object* self, Object* cells, int32_t k0, int32_t k1, int32_t k2, CellRecord** cell, bool* present) {
  AttributeItem items[7] = {item_i32(attr::positional, sel::get_or_add), item_obj(attr::positional, cells),
                            item_i32(attr::positional, k0),          item_i32(attr::positional, k1),
                            item_i32(attr::positional, k2),          item_of(attr::positional, ty::v64),
                            item_of(attr::key_present, ty::flag)};
  Status s = send(self, sel::fail_over, std::span<AttributeItem>(items));
  *cell = static_cast<CellRecord*>(items[5].v.ptr);
  *present = items[6].p.flag != 0;
  if (!failed(s) && !*cell) s = st::out_of_memory;
  return s;
}

struct Placed {
  int32_t y;
  int32_t x;
  int32_t row_position;
  int32_t column_position;
};

Status place(CellViewData* d, int32_t counter, Placed* p) {
  int32_t yx[2] = {1, 1};
  if (d->base.class_levels != 0) {
    const int32_t e = d->base.row_crossing ? 2 : 1;
    Status s = rptxyz(d->position_headers, e, 0, d->level_indexes, d->level_counts, yx + 2 - e);
    if (failed(s)) return s;
  } else if (!d->base.transposed) {
    yx[0] = d->row_number;
    yx[1] = counter;
  } else {
    yx[0] = counter;
    yx[1] = d->row_number;
  }
  p->y = yx[0];
  p->x = yx[1];
  return 0;
}

// Files one value of the current row (the cell, its row heading and its
// column heading).
Status build_cell(Object* self, CellViewData* d, int32_t counter, const Placed& at, const AttributeItem& value,
                  StringHandle text) {
  Placed p = at;
  Status s = place(d, counter, &p);
  if (failed(s)) return s;
  const bool across = d->levels_across_columns != 0;
  CellRecord* cell = nullptr;
  bool present = true;
  int32_t level = -1;
  while (present) {
    ++level;
    s = across ? file_key(self, d->data_cells, p.y, p.x, level, &cell, &present)
               : file_key(self, d->data_cells, p.y, level, p.x, &cell, &present);
    if (failed(s)) return s;
  }
  d->stack_depth = std::max(d->stack_depth, level + 1);
  d->last_new_level = 0;
  cell->value = value;
  cell->text = text;
  if (failed(s = file_key(self, d->heading_cells, kHeadingRow, p.y, across ? 0 : level, &cell, &present))) return s;
  cell->value = item_i32(attr::positional, p.row_position);
  if (!present) {
    ++d->row_headings;
    if (!across) d->last_new_level = level;
  }
  if (failed(s = file_key(self, d->heading_cells, kHeadingColumn, p.x, across ? level : 0, &cell, &present)))
    return s;
  cell->value = item_i32(attr::positional, p.column_position);
  if (!present) {
    ++d->column_headings;
    if (across) d->last_new_level = level;
  }
  return 0;
}

// The value column's value and the text in its companion column.
Status crossing_value(CellViewData* d, const CrossingCell* q, AttributeItem* value, StringHandle* text) {
  const OutputInterface& io = d->base.view.interface_copy;
  AttributeItem column = item_of(attr::column_record, ty::v64);
  AttributeItem by_name = item_of(attr::column_name, ty::handle);
  by_name.v.ptr = reinterpret_cast<StringHandle>(q->value->name);
  Status s = send(io.data, sel::col_info, by_name, column);
  if (failed(s)) return s;
  const auto* c = static_cast<const ColumnRecord*>(column.v.ptr);
  std::string keep;
  if (failed(s = row_value(c, d->current_record, io.string_manager, false, &keep, value))) return s;
  *text = nullptr;
  const ColumnRecord* companion = c->next;
  if (companion && companion->type == coltype::handle)
    std::memcpy(text, d->current_record + companion->row_offset, sizeof *text);
  return 0;
}

Status one_crossing(Object* self, CellViewData* d, int64_t n, int32_t* counter) {
  const BiViewData& v = d->base;
  const auto* q = reinterpret_cast<const CrossingCell*>(v.crossing_records + n * kCrossingRecordSize);
  const int64_t m = v.column_positions;
  if (m <= 0) return st::bad_item;
  Placed p{0, 0, static_cast<int32_t>(n / m), static_cast<int32_t>(n % m)};
  if (!v.column_headers || (v.row_crossing && (!v.row_headers || p.row_position >= v.row_positions)))
    return st::bad_item;
  int32_t h = 0;
  if (v.row_crossing) d->position_headers[h++] = static_cast<Object**>(v.row_headers)[p.row_position];
  d->position_headers[h] = static_cast<Object**>(v.column_headers)[p.column_position];
  bool placed = true;
  Status s = level_indexes(d, q, &placed);
  if (failed(s) || !placed) return s;
  if (!q->value || q->value->no_value) {
    d->current = nullptr;
    return 0;
  }
  AttributeItem value{};
  StringHandle text = nullptr;
  if (failed(s = crossing_value(d, q, &value, &text))) return s;
  if (failed(s = build_cell(self, d, *counter, p, value, text))) return s;
  s = send(self, sel::process_level, item_ptr(attr::positional, const_cast<CrossingCell*>(q)));
  ++*counter;
  return s;
}
}  // namespace

Status cell_view_rows(Object* self, CellViewData* d, uint8_t* rows, int32_t count) {
  const BiViewData& v = d->base;
  const int64_t first = (v.first_record - v.crossing_records) / kCrossingRecordSize;
  for (int32_t r = 0; r < count; ++r) {
    d->current_record = rows + int64_t{r} * v.row_length;
    ++d->row_number;
    int32_t counter = 1;
    for (int64_t n = first; n < first + v.record_count; ++n) {
      Status s = one_crossing(self, d, n, &counter);
      if (failed(s)) return s;
    }
  }
  return 0;
}
