// BI.CELL_VIEW: turns the rows of a report table into keyed data cells and
// heading cells (cell_view_rows.cpp), builds the row and column maps when the
// table is complete, and hands over to its subclass's output_page, which walks
// the cells in order with next_cell.
#include "report/include/cell_view.h"

#include <algorithm>
#include <cstring>

#include "host/core/pools.h"
#include "report/cell_view_rows.h"
#include "report/quvyolbi.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kNumLevels[] = "NUM_LEVELS";
constexpr uint16_t kEightByteArray = 24;
constexpr int32_t kDataComplete = 1;
// The heading cells carry these values as their first key element. As the collection is walked in
// ascending key order, -2 brings the row headings out before the column headings.
constexpr int32_t kRowHeadingKey = -2;
constexpr int32_t kColumnHeadingKey = -1;

CellViewData* data(Object* self, const ClassRecord* context) { return data_of<CellViewData>(self, context); }

// A block of the view's pool; when memory is short, room is made and it is
// asked for once more.
void* view_block(Object* self, int64_t size, Status* s) {
  void* block = pool_alloc(self->pool, size);
  // The status of make_room is not passed on; the caller learns only out_of_memory, whichever of
  // the two steps fell short.
  if (!block && !failed(send(self, sel::make_room))) block = pool_alloc(self->pool, size);
  *s = block ? 0 : st::out_of_memory;
  return block;
}

Status read_options(CellViewData* d) {
  AttributeItem options[2] = {item_of(attr::levels_across_second, ty::i32), item_of(attr::levels_across_first, ty::i32)};
  Status s = send(d->base.report_table, sel::get_attrs, std::span<AttributeItem>(options));
  if (failed(s)) return s;
  d->levels_across_second = item_int(options[0]);
  d->levels_across_first = item_int(options[1]);
  // Set when either level count is 0. With counts 2 and 3 it is 0 and the stack level becomes part
  // of the row key; with 0 and 3 it is 1 and the level goes into the column key.
  d->levels_across_columns = d->levels_across_first == 0 || d->levels_across_second == 0;
  return 0;
}

// The number of values of class level i: the data object's "NUM_LEVELS", or
// the size of the level's value dictionary when the template has one.
Status level_count(CellViewData* d, int32_t i, StringHandle num_levels) {
  const OutputInterface& io = d->base.view.interface_copy;
  AttributeItem name = item_of(attr::name, ty::handle);
  AttributeItem property = item_of(attr::scalar_name, ty::handle);
  property.v.ptr = num_levels;
  AttributeItem values = item_of(attr::scalar_value, ty::i64);
  Status s = send(io.data, sel::class_level, item_i32(attr::positional, i), name, property, values);
  if (failed(s)) return s;
  d->level_counts[i] = values.v.i64;
  AttributeItem key = item_of(attr::positional, ty::handle);
  key.v.ptr = name.v.ptr;
  AttributeItem variable = item_of(attr::positional, ty::v64);
  // A variable the template doesn't know is no error: the count taken from the data object stands,
  // as it does when there is no dictionary or its size is 0.
  if (failed(send(io.templ, sel::find_variable, key, variable))) return 0;
  Object* dictionary = cell_view_dictionary(variable.v.ptr);
  if (!dictionary) return 0;
  AttributeItem size = item_of(attr::element_count, ty::i32);
  if (!failed(send(dictionary, sel::get_attrs, size)) && item_int(size) != 0)
    d->level_counts[i] = item_int(size);
  return 0;
}

Status level_tables(Object* self, CellViewData* d) {
  const int32_t levels = d->base.class_levels;
  if (levels < 0) return st::bad_item;
  Status s = 0;
  // One block holds both tables: `levels` index words, then `levels` + 1 counts, as counts are
  // addressed from 0 to `levels`. For 3 levels that is 7 words (56 bytes), with the counts
  // starting at word 3.
  auto* words = static_cast<int64_t*>(view_block(self, (int64_t{levels} * 2 + 1) * 8, &s));
  if (!words) return s;
  d->level_indexes = words;
  d->level_counts = words + levels;
  d->level_counts[0] = 1;
  const OutputInterface& io = d->base.view.interface_copy;
  StringHandle num_levels = yolv::yolstxt(io.string_manager, kNumLevels, sizeof kNumLevels - 1);
  for (int32_t i = 1; i <= levels && !failed(s); ++i) s = level_count(d, i, num_levels);
  return s;
}

// Selector 1093 on a crossing, through fail_over.
Status crossing_result(Object* self, CellViewData* d, Object* crossing, int32_t* result) {
  AttributeItem counts = item_of(attr::positional, kEightByteArray);
  // The length includes entry 0, which level_tables sets to 1, so level_tables must have run
  // before this.
  counts.v.counted.len = static_cast<uint16_t>(d->base.class_levels + 1);
  counts.p.ptr = d->level_counts;
  AttributeItem items[7] = {item_i32(attr::positional, sel::cross_positions), item_obj(attr::positional, crossing),
                            item_ptr(attr::positional, self->pool),
                            item_obj(attr::positional, d->base.view.interface_copy.data),
                            counts,
                            item_i64(attr::positional, 0),
                            item_of(attr::positional, ty::i32)};
  // Item 6 is copied to `result` even when the send fails, so a caller has to test the status
  // before using the number.
  Status s = send(self, sel::fail_over, std::span<AttributeItem>(items));
  *result = item_int(items[6]);
  return s;
}

Status make_collection(Object* self, Object** out, bool never_spill) {
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  AttributeItem extra[2] = {item_obj(attr::string_manager, data_of<BiViewData>(self, self->cls)->view.interface_copy.string_manager),
                            item_flag(attr::never_spill, 1)};
  // The never_spill flag is the last of the extra items, so passing a count of 1 simply leaves it
  // out.
  return host_new_inst("BI", "CellCltn", out, &placement, never_spill ? 2 : 1, extra);
}

Status make_iterator(Object* self, Object* cells, Object** out) {
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  const AttributeItem collection = item_obj(attr::positional, cells);
  return host_new_inst("BI", "CellCltnIterator", out, &placement, 1, &collection);
}

Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  CellViewData* d = data(self, context);
  // The parent comes first because the steps after it read the base data. The level counts must
  // exist before the crossings are evaluated, and each collection before the iterator that
  // registers with it.
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s) || failed(s = read_options(d)) || failed(s = level_tables(self, d))) return s;
  if (d->base.row_crossing && failed(s = crossing_result(self, d, d->base.row_crossing, &d->row_crossing_result)))
    return s;
  if (failed(s = crossing_result(self, d, d->base.column_crossing, &d->column_crossing_result))) return s;
  if (failed(s = make_collection(self, &d->data_cells, false))) return s;
  if (failed(s = make_iterator(self, d->data_cells, &d->data_iterator))) return s;
  if (failed(s = make_collection(self, &d->heading_cells, true))) return s;
  return make_iterator(self, d->heading_cells, &d->heading_iterator);
}

// Items: 0 the first row, 1 the number of rows, 2 the end state.
Status view_process_data(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  if (count < 3) return st::bad_item;
  CellViewData* d = data(self, context);
  // This comes before the parent call, so once the view has refused, later rows and end states
  // have no effect at all.
  if (d->refused) return 0;
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  auto* rows = static_cast<uint8_t*>(items[0].v.ptr);
  // Without a row pointer the number of rows counts as 0, but the end state below is still
  // handled.
  const int32_t n = rows ? item_int(items[1]) : 0;
  if (n > 0 && failed(s = cell_view_rows(self, d, rows, n))) return s;
  const int32_t end = item_int(items[2]);
  if (end != 0) d->base.record_count = 0;
  if (end != kDataComplete) return 0;
  // A table without row headings still gets one row, so the maps have room for it. With 3 column
  // headings the block is then (1 + 3) * 8 = 32 bytes.
  if (d->row_headings == 0) d->row_headings = 1;
  if (failed(s = cell_view_build_maps(self, d))) return s;
  s = send(self, sel::output_page);
  // Both collections are emptied whether or not the output worked; `s` keeps the result of
  // output_page, which is what gets answered.
  send(d->data_cells, sel::remove_all);
  send(d->heading_cells, sel::remove_all);
  if (status_is(s, st::reported)) {
    // A destination that failed (and said so) takes no more; the data goes
    // on to the other destinations, and the server drops this one at its
    // next call. Any other failure stops the data.
    d->refused = 1;
    return 0;
  }
  return s;
}

// A null cell means either the end or a failure, so the status has to be tested as well. For
// stored cells the iterator fills one record of its own again and again, so the next call
// overwrites the cell answered before.
Status next_record(Object* iterator, CellRecord** cell) {
  AttributeItem next = item_of(attr::positional, ty::v64);
  Status s = send(iterator, sel::next, next);
  *cell = failed(s) ? nullptr : static_cast<CellRecord*>(next.v.ptr);
  return s;
}

Status view_next_cell(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  CellViewData* d = data(self, context);
  // cell_view_build_maps has already fetched and located the first cell, so this moves on from it.
  // At the end `current` is null and the row, column and index keep their last values.
  Status s = next_record(d->data_iterator, &d->current);
  if (failed(s) || !d->current) return s;
  return cell_view_locate(d);
}

Status view_make_room(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  CellViewData* d = data(self, context);
  // The iterator may not exist yet: level_tables runs before it is made, and view_block sends
  // make_room when memory is short. The heading cells are not asked, as their collection never
  // spills.
  if (d->base.template_option != 1 && d->data_iterator) {
    Status s = send(d->data_iterator, sel::make_room);
    if (failed(s)) return s;
  }
  return wobmth(self, context->parent, selector, count, items);
}

Status view_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  CellViewData* d = data(self, context);
  // Each iterator goes before its collection, so that it can still take itself off the
  // collection's dependents.
  for (Object** o : {&d->data_iterator, &d->data_cells, &d->heading_iterator, &d->heading_cells}) {
    if (*o) host_delete(*o);
    *o = nullptr;
  }
  return wobmth(self, context->parent, selector, count, items);
}

Status do_nothing(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

constexpr Method kMethods[] = {
    {sel::setup, view_setup, Bind::instance},
    {sel::process_data, view_process_data, Bind::instance},
    {sel::output_page, nullptr, Bind::declared},
    {sel::make_room, view_make_room, Bind::instance},
    {sel::delete_, view_delete, Bind::instance},
    {sel::process_level, do_nothing, Bind::instance},
    {sel::next_cell, view_next_cell, Bind::instance},
};

// Bisection for a key in an ascending map from `from`; the place it has or
// would have.
int32_t find_key(const int32_t* map, int32_t from, int32_t size, int32_t key) {
  // Keeps the start of the search within the map when the last place found was the end.
  if (from > size) from = size;
  // In the map 3, 7, 12 searched from 0, key 7 gives 1, key 8 gives 2 and key 20 gives 3, one past
  // the last entry. Entries before `from` are not looked at, so `from` must not lie beyond the
  // key's place.
  return static_cast<int32_t>(std::lower_bound(map + from, map + size, key) - map);
}
}  // namespace

Status cell_view_key(int64_t value, int64_t depth, int64_t level, int32_t* key) {
  // Folds a value and its stack level into one number that keeps their order while the level is
  // below `depth`: with depth 3, value 5 and level 2 give 17, and value 6 with level 0 gives 18.
  // The 64-bit product lets the range be tested before narrowing; on no_fit `key` is left
  // untouched.
  const int64_t k = value * depth + level;
  if (k < INT32_MIN || k > INT32_MAX) return st::no_fit;
  *key = static_cast<int32_t>(k);
  return 0;
}

Status cell_view_build_maps(Object* self, CellViewData* d) {
  const int64_t rows = d->row_headings, columns = d->column_headings;
  Status s = 0;
  // Four arrays share the block: row keys, column keys, row positions, column positions. With 2
  // rows and 3 columns it takes 40 bytes, and they start at elements 0, 2, 5 and 7. It is
  // allocated before the first cell is fetched, because making room can drop the pool that cell
  // lives in.
  auto* maps = static_cast<int32_t*>(view_block(self, (rows + columns) * 8, &s));
  if (!maps) return s;
  d->row_map = maps;
  d->column_map = maps + rows;
  d->row_positions = maps + rows + columns;
  d->column_positions = maps + 2 * rows + columns;
  if (failed(s = send(d->data_iterator, sel::reset)) || failed(s = send(d->heading_iterator, sel::reset))) return s;
  if (failed(s = next_record(d->data_iterator, &d->current))) return s;
  const bool across = d->levels_across_columns != 0;
  // At least 1, since a depth of 0 would wipe the value out of the key.
  const int64_t depth = std::max(d->stack_depth, 1);
  d->rows_mapped = d->columns_mapped = 0;
  CellRecord* h = nullptr;
  for (s = next_record(d->heading_iterator, &h); !failed(s) && h; s = next_record(d->heading_iterator, &h)) {
    const bool row = h->key[0] == kRowHeadingKey;
    if (!row && h->key[0] != kColumnHeadingKey) return st::bad_item;
    int32_t key = 0;
    if (row) s = cell_view_key(h->key[1], across ? 1 : depth, across ? 0 : h->key[2], &key);
    else s = cell_view_key(h->key[1], across ? depth : 1, across ? h->key[2] : 0, &key);
    if (failed(s)) return s;
    // Headings beyond the counted number are skipped, which keeps the writes inside the block. The
    // keys arrive in ascending order, and find_key's bisection depends on that.
    if (row && d->rows_mapped < rows) {
      d->row_map[d->rows_mapped] = key;
      d->row_positions[d->rows_mapped++] = h->value.v.i32;
    } else if (!row && d->columns_mapped < columns) {
      d->column_map[d->columns_mapped] = key;
      d->column_positions[d->columns_mapped++] = h->value.v.i32;
    }
  }
  if (failed(s)) return s;
  // The row search resumes from current_row, so a place left over from earlier would hide the
  // lower rows.
  d->current_row = d->current_column = d->current_index = d->last_row_key = 0;
  return d->current ? cell_view_locate(d) : 0;
}

Status cell_view_locate(CellViewData* d) {
  const int32_t* k = d->current->key;
  const int64_t depth = std::max(d->stack_depth, 1);
  const bool across = d->levels_across_columns != 0;
  int32_t row_key = 0, column_key = 0;
  // Must fold the key just as cell_view_build_maps does, or the searches miss. With depth 2, key
  // (4, 1, 0) gives row 4 * 2 + 1 = 9 and column 0, or, with the levels across, row 4 and column 1
  // * 2 + 0 = 2.
  Status s = across ? cell_view_key(k[0], 1, 0, &row_key) : cell_view_key(k[0], depth, k[1], &row_key);
  if (!failed(s)) s = across ? cell_view_key(k[1], depth, k[2], &column_key) : cell_view_key(k[2], 1, 0, &column_key);
  if (failed(s)) return s;
  // Row keys ascend during the walk, so the search runs only when the key changes and starts at
  // the last place. Column keys start over with each row and are searched from 0.
  if (row_key != d->last_row_key) {
    d->last_row_key = row_key;
    d->current_row = find_key(d->row_map, d->current_row, d->rows_mapped, row_key);
  }
  d->current_column = find_key(d->column_map, 0, d->columns_mapped, column_key);
  // Numbers the cells row by row: with 5 column headings, row 2 and column 3 give 13.
  d->current_index = d->current_row * d->column_headings + d->current_column;
  return 0;
}

Status bicelv(ClassRequest* request) {
  return setup_class(request, {"BI", "CELL_VIEW", "BI.VIEW", kBiModules, {}, sizeof(CellViewData)}, kMethods);
}
