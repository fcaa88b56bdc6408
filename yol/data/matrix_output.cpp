// `add_matrix` of YOL.MATRIX: the slices laid side by side in a YOL.DATA made
// through the task's manager, with the template scalars the matrix templates
// read, the row-key columns and one column per slice column reading straight
// from the slice's storage; then the output is added, its rows put and ended.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/core/tracing.h"
#include "yol/data/matrix_object.h"
#include "yol/strings/format_specs.h"
#include "yol/include/data_records.h"
#include "yol/include/string_services.h"
#include "yol/numerics/best_width.h"

namespace {
constexpr int32_t kDefaultWidth = 12;
// A longer format text is cut to this many characters before read_layout splits it.
constexpr int32_t kFormatRoom = 20;
// Upper limit of the "rs" scalar: a matrix of 25 rows sends 10, one of 4 rows sends 4.
constexpr int32_t kMaxRs = 10;
constexpr int32_t kBestForLargest = 1;  // the best-width method that sizes decimals by the largest value

// What the items of `add_matrix` ask for.
struct MatrixRequest {
  StringHandle template_name = nullptr;
  StringHandle name = nullptr, label = nullptr, third = nullptr, header = nullptr;
  StringHandle format = nullptr;
  bool has_width = false;
  int32_t width = 0;
  int32_t csmin = 2, csmax = 6;
  std::vector<AttributeItem> optional;  // template scalars given: 371 ... 282, in order of the list
  StringHandle row_label = nullptr;
  // Counts from 1 over the row-key columns and then the first slice's columns. -1 leaves the
  // choice to chosen_id_column, and 0 marks no column.
  int32_t id_column = -1;
  bool strip = false;
  bool make_output = true;
  // The pointers lead into the caller's item array, and constant_columns hands the address of each
  // value to the table as a column source, so the items must stay in place until the rows are put.
  std::vector<std::pair<StringHandle, AttributeItem*>> constants;
  // Index of the first scalar_name item. build_table sends everything from there on to the table
  // unread.
  int32_t scalars_from = -1;
  // Set even when the value given is 0, so that an explicit 0 can turn off the matrix's own ul
  // default.
  bool has_ul = false;
};

// Widths and format settled once per request and applied to the columns of every slice. A negative
// format_width means that no width or decimals are sent with the format.
struct Layout {
  int32_t width = kDefaultWidth;  // "cmwidth"
  int32_t xwidth = 0;             // "cmxwidth"
  StringHandle format_name = nullptr;
  int32_t format_width = -1;
  int32_t format_decimals = -1;
};

// The first item is taken as the template name whatever its id, so the loop starts at 1. An
// unknown item does not stop the loop: each one met is logged, and the failure is answered at the
// end.
Status read_request(MatrixData* m, int32_t count, AttributeItem* items, MatrixRequest* r) {
  if (count > 0) r->template_name = static_cast<StringHandle>(items[0].v.ptr);
  StringHandle constant = nullptr;
  Status unknown = 0;
  for (int32_t i = 1; i < count; ++i) {
    AttributeItem& it = items[i];
    const auto handle = static_cast<StringHandle>(it.v.ptr);
    switch (it.id) {
      case attr::name: r->name = handle; break;
      case attr::label: r->label = handle; break;
      case attr::third_text: r->third = handle; break;
      case attr::header_text: r->header = handle; break;
      case attr::format: r->format = handle; break;
      case attr::column_width: r->has_width = true, r->width = item_int(it); break;
      case attr::csmin: r->csmin = item_int(it); break;
      case attr::csmax: r->csmax = item_int(it); break;
      // Falls through so that ul is both noted as given and kept with the other template scalars.
      case attr::ul: r->has_ul = true; [[fallthrough]];
      case attr::ts: case attr::ol: case attr::newpage: case attr::contents: case attr::spill:
      case attr::space: case attr::split: case attr::csplit: case attr::fuzz:
        r->optional.push_back(it);
        break;
      case attr::row_label: case attr::row_label_2: r->row_label = handle; break;
      case attr::id_column: r->id_column = item_int(it); break;
      case attr::strip_labels: r->strip = item_int(it) != 0; break;
      case attr::make_output: r->make_output = item_int(it) != 0; break;
      // The name stays in force until the next constant_name, so it must come before its value.
      // One name followed by two values makes two columns of that name.
      case attr::constant_name: constant = handle; break;
      case attr::constant_value:
        // Only numbers and texts become constant columns; a value of another type adds none.
        if (it.type == ty::dbl || it.type == ty::text) r->constants.emplace_back(constant, &it);
        break;
      case attr::scalar_name:
        // The rest of the list belongs to the table, so the request's own items must stand before
        // the first scalar_name. Setting i to count ends the loop, since break leaves only the
        // switch.
        r->scalars_from = i;
        i = count;
        break;
      default:
        wrmksub({"Instance", std::string(wobsels(it.id)), std::to_string(it.id), "yol.matrix"});
        unknown = matrixstatus::unknown_item;
        break;
    }
  }
  (void)m;
  return unknown;
}

// Column width, "cmxwidth" and the format of every matrix column (item 269).
Status read_layout(Object* strings, const MatrixRequest& r, Layout* l) {
  // Without a format, a width of 8 gives cmwidth 8 and no cmxwidth, -8 gives cmwidth 8 and
  // cmxwidth 12, and 0 or no width gives cmwidth 12.
  if (!r.format) {
    l->width = !r.has_width || r.width == 0 ? kDefaultWidth : std::abs(r.width);
    l->xwidth = r.has_width && r.width < 0 ? kDefaultWidth : 0;
    return 0;
  }
  std::string text = yolgstr_copy(strings, r.format);
  text.resize(std::min<size_t>(text.size(), kFormatRoom));
  char name[33] = {};
  int16_t info[9] = {};
  int64_t handle = -1;
  int32_t width = -1, decimals = -1;
  Status s = yolsplf(host_current_context(), text.data(), size32(text.size()), name, info, &handle,
                     &width, &decimals);
  if (failed(s)) return s;
  // The name buffer may end in blanks or null bytes; both are dropped, and a name with nothing
  // left becomes a null handle rather than an empty string.
  int32_t n = 32;
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
  l->format_name = n > 0 ? yolstxt(strings, name, n) : nullptr;
  // The width for cmwidth and the width of the format are kept apart. If the format gives 8 and
  // the request 10, cmwidth is 10 and the columns keep 8; if the format gives none, the requested
  // 10 serves for both.
  if (!r.has_width) {
    l->width = width > 0 ? width : kDefaultWidth;
    if (width < 0) width = kDefaultWidth;
  } else {
    l->width = r.width;
    if (r.width > 0 && width <= 0) width = r.width;
  }
  // slice_columns sends width and decimals together, so a format with a width but no decimals
  // counts as having 0.
  if (width > 0 && decimals < 0) decimals = 0;
  l->format_width = width;
  l->format_decimals = decimals;
  return 0;
}

// Compares row and column counts, not the shape letter. The output depends on equal counts:
// put_rows takes the row count from the first slice, and generated column names multiply by the
// slice's own column count.
bool same_shapes(const MatrixData* m) {
  for (const MatrixSlice* s = m->first_slice; s; s = s->next)
    if (s->rows != m->first_slice->rows || s->columns != m->first_slice->columns) return false;
  return true;
}

// The decimals that show the largest absolute value in the column width.
int32_t best_decimals(double largest, int32_t width) {
  // Works on copies because zvbest writes its width and decimals back through the pointers.
  int32_t w = width, d = 0;
  zvbest(kBestForLargest, &largest, 8, 8, 1, &w, &d, nullptr);
  return std::max(d, 0);
}

// Infinities count as missing along with NaNs; otherwise a single infinite cell would become the
// largest value and decide the decimals of its whole column or slice.
bool missing(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  return (bits >> 48) == 0xFFFF || !std::isfinite(v);
}

// Width modes f (one value per slice) and c (one per column).
Status automatic_decimals(Object* self, MatrixSlice* s, int32_t width) {
  // Decimals already present are kept, whether given with the slice or computed by an earlier
  // call, so this fills them at most once per slice.
  if (s->cell_texts || s->decimals || (s->width_mode != 'f' && s->width_mode != 'c')) return 0;
  const bool per_column = s->width_mode == 'c';
  // At least one element is requested, so a slice without columns does not ask the pool for zero
  // bytes. The array belongs to the matrix's pool and is not freed here.
  auto* out = static_cast<int32_t*>(pool_alloc(self->pool, int64_t{per_column ? std::max(s->columns, 1) : 1} * 4));
  if (!out) return st::out_of_memory;
  double slice_largest = 0;
  for (int32_t j = 0; j < s->columns; ++j) {
    double largest = 0;
    for (int32_t i = 0; i < s->rows; ++i) {
      // For a function slice this calls the cell function for every cell, and put_rows calls it
      // again later, so the function has to give the same answer both times.
      const double v = slice_cell(s, i, j);
      if (!missing(v)) largest = std::max(largest, std::fabs(v));
    }
    // With largest values 3.5 and 1200 in two columns, mode c sizes each column by its own value,
    // while mode f sizes both by 1200.
    if (per_column) out[j] = best_decimals(largest, width);
    slice_largest = std::max(slice_largest, largest);
  }
  if (!per_column) out[0] = best_decimals(slice_largest, width);
  s->decimals = out;
  s->decimals_per_column = per_column ? 1 : 0;
  return 0;
}

AttributeItem named(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// The label falls back to the header text. The new object comes back through the third item, and a
// success without an object is turned into a failure so that later steps can rely on the table.
Status make_table(MatrixData* m, Object* self, const MatrixRequest& r, Object** table) {
  AttributeItem items[8] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "data"),
                            item_obj_out(attr::result_object), item_ptr(attr::pool, self->pool),
                            item_i32(attr::output_properties, -1), named(attr::name, r.name),
                            named(attr::label, r.label ? r.label : r.header), named(attr::third_text, r.third)};
  Status s = send(m->manager, sel::new_inst, std::span<AttributeItem>(items));
  *table = items[2].v.obj;
  if (!failed(s) && !*table) s = st::out_of_memory;
  return s;
}

Status template_scalars(Object* strings, Object* table, const MatrixRequest& r, const Layout& l, int32_t rows,
                        int32_t ul_default) {
  std::vector<AttributeItem> items;
  // Each scalar is a name item followed directly by its value item. The value's own id is
  // overwritten, which is why callers may pass 0 or an item copied from the request.
  auto add = [&](const char* name, AttributeItem value) {
    items.push_back(named(attr::scalar_name, yolstxt(strings, name, static_cast<int32_t>(std::strlen(name)))));
    value.id = attr::scalar_value;
    items.push_back(value);
  };
  add("rs", item_i32(0, std::min(rows, kMaxRs)));
  add("csmin", item_i32(0, r.csmin));
  add("csmax", item_i32(0, r.csmax));
  if (r.header) add("header_text", named(0, r.header));
  static constexpr std::pair<int16_t, const char*> kOptional[] = {
      {attr::ts, "ts"},           {attr::ul, "ul"},       {attr::ol, "ol"},         {attr::newpage, "newpage"},
      {attr::contents, "contents"}, {attr::spill, "spill"}, {attr::space, "space"}, {attr::split, "split"},
      {attr::csplit, "csplit"}};
  for (const auto& [id, name] : kOptional) {
    // The matrix's default applies only when the request has no ul item at all. A given ul of 0
    // blocks the default here and is then left out below as zero, so no "ul" is sent.
    if (id == attr::ul && !r.has_ul && ul_default) add("ul", item_flag(0, 1));
    for (const AttributeItem& it : r.optional)
      if (it.id == id && item_int(it) != 0) add(name, it);
  }
  if (l.width) add("cmwidth", item_i32(0, l.width));
  if (l.xwidth) add("cmxwidth", item_i32(0, l.xwidth));
  // Handled apart from the list above because its value is tested as a double, so a fraction such
  // as 0.5 counts as set.
  for (const AttributeItem& it : r.optional)
    if (it.id == attr::fuzz && it.v.d != 0) add("fuzz", it);
  return send(table, sel::scalar_set, std::span<AttributeItem>(items));
}

// A stride of 0 keeps the source on the same value, so each row shows the constant. These columns
// are not counted in the column number, so they do not shift the id column.
Status constant_columns(Object* table, const MatrixRequest& r) {
  for (const auto& [name, value] : r.constants) {
    std::vector<AttributeItem> items = {item_i32(attr::value_type, value->type), named(attr::name, name),
                                        item_ptr(attr::source, &value->v), item_i32(attr::stride, 0)};
    if (value->type == ty::text) items.push_back(item_i32(attr::length, value->v.counted.len));
    if (Status s = send(table, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  }
  return 0;
}

void add_id(std::vector<AttributeItem>& items, Object* strings) {
  items.push_back(named(attr::scalar_name, yolstxt(strings, "id", 2)));
  items.push_back(item_flag(attr::scalar_value, 1));
}

// Keys that are all empty have a longest length of 0 and get no column.
bool usable(const SliceKeySpec& k) { return k.result && k.longest > 0; }

// Row keys come from the first slice alone; those of later slices are not shown. The number goes
// up only for a column really made, so it matches the positions that id_column counts.
Status row_key_columns(Object* strings, Object* table, const MatrixSlice* first, const MatrixRequest& r,
                       int32_t id_column, int32_t* number) {
  const SliceKeySpec* keys[2] = {&first->row_keys, &first->row_keys_2};
  const char* names[2] = {"RowName", "RowLabel"};
  for (int k = 0; k < 2; ++k) {
    if (!usable(*keys[k])) continue;
    ++*number;
    std::vector<AttributeItem> items = {item_i32(attr::value_type, coltype::handle),
                                        named(attr::name, yolstxt(strings, names[k], static_cast<int32_t>(std::strlen(names[k]))))};
    if (k == 0 && r.row_label) items.push_back(named(attr::label, r.row_label));
    items.push_back(item_ptr(attr::source, keys[k]->result));
    items.push_back(item_i32(attr::stride, 8));
    items.push_back(item_i32(attr::continue_flag, 1));
    // The longest key sets the column width.
    items.push_back(item_i32(attr::col_width, keys[k]->longest));
    if (*number == id_column) add_id(items, strings);
    if (Status s = send(table, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  }
  return 0;
}

// A missing array, a null handle and an empty text all count as no key, so slice_columns needs
// just one test to fall back.
StringHandle key_at(const SliceKeySpec& k, int32_t i) {
  return k.result && k.result[i] && yolslen(k.result[i]) > 0 ? k.result[i] : nullptr;
}

// Leading blanks removed; a label of blanks only is none.
StringHandle stripped_label(Object* strings, StringHandle label) {
  if (!label) return nullptr;
  std::string text = yolgstr_copy(strings, label);
  const size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return nullptr;
  // A label without leading blanks keeps its handle, and a new string is made only when something
  // was removed: "  Age" becomes "Age".
  return from == 0 ? label : yolstxt(strings, text.data() + from, size32(text.size() - from));
}

// Where a column's first row lies, and the bytes from one row to the next.
struct ColumnPlace {
  const void* source;
  int32_t stride;
};

ColumnPlace place_of(const MatrixSlice* s, int32_t i) {
  // Cell handles are packed without a leading dimension. With 3 rows and 2 columns, the second
  // column starts at handle 3 and steps 8 bytes in shape c; otherwise it starts at handle 1 and
  // steps 16 bytes.
  if (s->cell_texts) {
    if (s->shape == 'c') return {s->cells + int64_t{i} * s->rows, 8};
    return {s->cells + i, s->columns * 8};
  }
  // Stored numbers step by the leading dimension, which may exceed the visible size: in shape r
  // with leading 5, the third column starts at value 2 and steps 40 bytes.
  switch (s->shape) {
    case 'r': return {s->values + i, s->leading * 8};
    case 'c': return {s->values + int64_t{i} * s->leading, 8};
    // The other shapes have one buffer slot per column, read again for each row, so put_rows must
    // refill the buffer before every put.
    default: return {s->row_buffer + i, 0};
  }
}

Status slice_columns(Object* strings, Object* table, const MatrixSlice* s, int32_t k, const MatrixRequest& r,
                     const Layout& l, int32_t id_column, int32_t* number) {
  char tmpl[24];
  // The first slice uses the template column "matrix", the second "matrix2", and so on.
  const int n = k == 1 ? std::snprintf(tmpl, sizeof tmpl, "matrix") : std::snprintf(tmpl, sizeof tmpl, "matrix%d", k);
  const StringHandle template_name = yolstxt(strings, tmpl, n);
  for (int32_t i = 0; i < s->columns; ++i) {
    // The second key set gives the name and the first the label. Either stands in for the other;
    // with neither, a name is generated and the label stays null.
    StringHandle name = key_at(s->column_keys_2, i), label = key_at(s->column_keys, i);
    if (name) {
      if (!label) label = name;
    } else if (label) {
      name = label;
    } else {
      char generated[24];
      // Numbering runs on across slices: with 3 columns each, the second slice starts at Col4.
      const int g = std::snprintf(generated, sizeof generated, "Col%d", (k - 1) * s->columns + i + 1);
      name = yolstxt(strings, generated, g);
    }
    // Done after the name is settled, so a name borrowed from the label keeps its leading blanks.
    if (r.strip) label = stripped_label(strings, label);
    const ColumnPlace place = place_of(s, i);
    ++*number;
    std::vector<AttributeItem> items = {item_i32(attr::value_type, s->cell_texts ? coltype::handle : coltype::number),
                                        named(attr::name, name),
                                        named(attr::label, label),
                                        item_ptr(attr::source, const_cast<void*>(place.source)),
                                        item_i32(attr::stride, place.stride),
                                        item_i32(attr::continue_flag, 1),
                                        named(attr::template_name, template_name)};
    // A format in the request replaces the slice's own format name and decimals.
    if (r.format) {
      items.push_back(named(attr::format_name, l.format_name));
      if (l.format_width >= 0) {
        items.push_back(item_i32(attr::col_width, l.format_width));
        items.push_back(item_i32(attr::decimals, l.format_decimals));
      }
    } else if (s->cell_texts) {
      items.push_back(item_i32(attr::col_width, l.width));
    } else {
      if (s->format_name) items.push_back(named(attr::format_name, s->format_name));
      if (s->decimals) items.push_back(item_i32(attr::decimals, s->decimals[s->decimals_per_column ? i : 0]));
      items.push_back(item_i32(attr::col_width, l.width));
    }
    // Only columns of the first slice can be marked here; a number beyond them marks none.
    if (k == 1 && *number == id_column) add_id(items, strings);
    if (Status st = send(table, sel::new_col, std::span<AttributeItem>(items)); failed(st)) return st;
  }
  return 0;
}

bool has_function_slice(const MatrixData* m) {
  for (const MatrixSlice* s = m->first_slice; s; s = s->next)
    if (s->row_buffer) return true;
  return false;
}

// When all slices lie in storage, one put covers all rows through the strides. One slice with a
// row buffer is enough to force a put per row, with the buffers filled just before it.
Status put_rows(MatrixData* m, Object* table) {
  const int32_t rows = m->first_slice->rows;
  if (!has_function_slice(m)) return send(table, sel::put, item_i32(attr::row_count, rows));
  for (int32_t i = 0; i < rows; ++i) {
    for (MatrixSlice* s = m->first_slice; s; s = s->next)
      for (int32_t j = 0; s->row_buffer && j < s->columns; ++j) s->row_buffer[j] = s->function(s->argument, i, j);
    if (Status s = send(table, sel::put); failed(s)) return s;
  }
  return 0;
}

// With both key sets the second one, RowLabel, is the id; with one set it is column 1. The answer
// 0 matches nothing, since column numbers start at 1.
int32_t chosen_id_column(const MatrixSlice* first, int32_t given) {
  if (given >= 0) return given;
  const int keys = (first->row_keys.result ? 1 : 0) + (first->row_keys_2.result ? 1 : 0);
  return keys == 2 ? 2 : keys == 1 ? 1 : 0;
}

// The order fixes the layout: constants, row keys, then slices. The caller's own scalars follow
// the built ones, and dsup_init is sent only once every column is defined.
Status build_table(Object* self, MatrixData* m, MatrixRequest& r, const Layout& l, AttributeItem* items,
                   int32_t count, Object** table) {
  if (Status s = make_table(m, self, r, table); failed(s)) return s;
  const MatrixSlice* first = m->first_slice;
  if (Status s = template_scalars(m->strings, *table, r, l, first->rows, m->ul_default); failed(s)) return s;
  if (r.scalars_from > 0) {
    Status s = send(*table, sel::scalar_set, std::span<AttributeItem>(items + r.scalars_from, count - r.scalars_from));
    if (failed(s)) return s;
  }
  if (Status s = constant_columns(*table, r); failed(s)) return s;
  const int32_t id_column = chosen_id_column(first, r.id_column);
  int32_t number = 0;
  if (Status s = row_key_columns(m->strings, *table, first, r, id_column, &number); failed(s)) return s;
  int32_t k = 1;
  for (const MatrixSlice* s = first; s; s = s->next, ++k)
    if (Status st = slice_columns(m->strings, *table, s, k, r, l, id_column, &number); failed(st)) return st;
  return send(*table, sel::dsup_init);
}

// The output object that end_output needs is filled in by add_output, so a failure there returns
// at once. After that, the table and output are ended even if putting rows failed, and the
// earliest failure is the one answered.
Status deliver(MatrixData* m, Object* self, Object* table, StringHandle template_name) {
  AttributeItem add[4] = {item_obj_out(attr::positional), item_obj(attr::data_object, table),
                          named(attr::template_name, template_name), item_ptr(attr::pool, self->pool)};
  if (Status s = send(m->manager, sel::add_output, std::span<AttributeItem>(add)); failed(s)) return s;
  Status rows = put_rows(m, table);
  Status ended = send(table, sel::term, item_i32(attr::group_end_second, 1));
  Status output = send(m->manager, sel::end_output, item_obj(attr::output_object, add[0].v.obj));
  if (failed(rows)) return rows;
  return failed(ended) ? ended : output;
}
}  // namespace

Status matrix_add_matrix(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  MatrixData* m = matrix_of(self);
  MatrixRequest r;
  if (Status s = read_request(m, count, items, &r); failed(s)) return s;
  // No slices, like item 421 = 0: nothing to show, no table made.
  if (!r.make_output || !m->first_slice) return 0;
  // Checked only once there is something to show, so an empty request succeeds even without a
  // manager.
  if (!m->manager) return st::no_task_block;
  Layout l;
  if (Status s = read_layout(m->strings, r, &l); failed(s)) return s;
  // Must come before the table is built, since the columns share one set of rows.
  if (!same_shapes(m)) {
    xebug("ERROR: YOL.MATRIX: slices have different shapes.");
    return matrixstatus::shapes_differ;
  }
  for (MatrixSlice* s = m->first_slice; s; s = s->next)
    if (!r.format)
      if (Status st = automatic_decimals(self, s, l.width); failed(st)) return st;
  Object* table = nullptr;
  if (Status s = build_table(self, m, r, l, items, count, &table); failed(s)) return s;
  return deliver(m, self, table, r.template_name);
}
