// The layout events of GENDOC.DOCUMENT (layout.h).
#include "destinations/generic/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/length_value.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/layout_records.h"

namespace {
// Goes first in each xpmlog call below, followed by one of the next six numbers.
constexpr int32_t kMessages = 580;
constexpr int32_t kTooDeep = 563;
constexpr int32_t kNoLayout = 573;
constexpr int32_t kNoGrid = 579;
constexpr int32_t kPastGrid = 584;
constexpr int32_t kWholePageWithGrid = 709;
constexpr int32_t kNotSupported = 710;
constexpr int32_t kFlagsWithGlobals = 40;
constexpr int32_t kFlagsWithout = 24;
constexpr int32_t kColumnBreak = 20;
constexpr int32_t kSizeResolution = 150;  // region sizes go to the environment in these units
// The three edge bits are combined by region_edges and sent with the cell.
constexpr int32_t kFirstRowEdge = 0x4000000;
constexpr int32_t kFirstColumnEdge = 0x1000000;
constexpr int32_t kLastColumnEdge = 0x2000000;

// ---- reading lengths ----
// A length item: a layout number (as requests send them), a text, or a bare
// number in the default unit.
bool length_of(const AttributeItem* it, LengthValue* out) {
  if (!it) return false;
  switch (it->type) {
    case ty::v64:
    case ty::pointer: {
      // A null pointer counts as no length at all, so units_of answers its fallback instead of a
      // zero size.
      if (!it->v.ptr) return false;
      const auto* n = static_cast<const LayoutNumber*>(it->v.ptr);
      *out = LengthValue{n->value, n->unit, nullptr};
      return true;
    }
    case ty::dbl: *out = LengthValue{it->v.d, lunit::none, nullptr}; return true;
    case ty::text: {
      const std::string_view t = it->text_view();
      // The parse outcome is not looked at: a text item counts as a given length whatever get_size
      // makes of it.
      get_size(t.data(), size32(t.size()), out, nullptr);
      return true;
    }
    default: *out = LengthValue{static_cast<double>(gen_item_int(*it)), lunit::none, nullptr}; return true;
  }
}

// Cuts toward zero (12.9 gives 12, -12.9 gives -12) and clamps to plus or minus 2147483647, since
// casting a double outside the int32 range is undefined. NaN needs its own test because it fails
// both comparisons; it becomes the maximum.
int32_t to_units(double v) {
  if (std::isnan(v) || v >= 2147483647.0) return 2147483647;
  if (v <= -2147483647.0) return -2147483647;
  return static_cast<int32_t>(v);
}

// Device units of a length item; `fallback` when it is absent.
int32_t units_of(PageGlobals* g, int32_t count, AttributeItem* items, int16_t id, int32_t reference,
                 int32_t fallback = 0, bool* percent = nullptr) {
  LengthValue v{};
  if (!length_of(gen_find_item(count, items, id), &v)) return fallback;
  if (percent) *percent = v.unit == lunit::percent;
  // The reference goes to resolve_size as it is; callers in this file pass 0 for widths and column
  // gutters, -1 for heights and row gutters.
  return to_units(resolve_size(g, v, reference));
}

// ---- the levels ----
LayoutStack* make_layouts(Object* self, DocumentData* d) {
  // Allocated at the first layout and kept until gendoc_layout_release. layout_start reads `level`
  // at once without setting it, so the block has to come zeroed from the pool.
  if (!d->layout_records) d->layout_records = pool_alloc(self->pool, sizeof(LayoutStack));
  return static_cast<LayoutStack*>(d->layout_records);
}

// Each pointer is nulled after its free, so a level can be passed here again, as happens when an
// ended level is reused or the document is deleted. A null column_widths also tells layout_start
// that there is nothing to resume.
void free_arrays(Object* self, LayoutLevel* l) {
  for (int32_t** a : {&l->column_widths, &l->row_heights, &l->occupancy}) {
    if (*a) pool_free(self->pool, *a);
    *a = nullptr;
  }
}

// Decides between the two ways a layout runs: rows and cells of a table, or regions that are just
// environments. Start, region and end all ask it, so the three fields must not change while the
// level is open, or rows and cells would be opened and not closed.
bool table_layout(const LayoutLevel& l) { return l.gridded && !l.absolute && !l.no_table; }

// A count of columns or rows: one no array of the layout can hold is refused.
int32_t grid_count(int32_t count, AttributeItem* items, int16_t id, const char* option) {
  // An absent item gives 0 without a message. A negative or too large count is reported and also
  // becomes 0, after which the grid can still get its size from the listed widths or heights.
  const int32_t n = gen_int_of(count, items, id, 0);
  if (n >= 0 && n <= kLayoutMaxCells) return n;
  xpmlog(kMessages, kPastGrid, {option, "LAYOUT"});
  return 0;
}

// The sizes listed for one dimension: a list item, else repeated items in order.
std::vector<AttributeItem*> listed(int32_t count, AttributeItem* items, int16_t list_id, int16_t each_id) {
  // The result points into the caller's items, so it must not outlive the event. A list item wins
  // even when it is empty: the repeated items are then not looked at. Both ways stop at
  // kLayoutMaxCells entries, the same limit grid_count sets.
  std::vector<AttributeItem*> out;
  if (AttributeItem* list = gen_find_item(count, items, list_id); list && list->type == ty::list) {
    for (int32_t k = 0; k < list->v.counted.len && k < kLayoutMaxCells; ++k) out.push_back(&list->p.items[k]);
    return out;
  }
  gen_each_item(count, items, [&](AttributeItem& it) {
    if (it.id == each_id && size32(out.size()) < kLayoutMaxCells) out.push_back(&it);
  });
  return out;
}

// One dimension's array: `n` entries from the listed sizes; a percentage of a
// column leaves room for the spacing and is at least 1.
int32_t* size_array(Object* self, PageGlobals* g, const std::vector<AttributeItem*>& sizes, int32_t n,
                    int32_t spacing, bool columns) {
  // At least one entry is requested, so that a null result means out of memory and not a dimension
  // without entries. Entries without a listed size are not written here and rely on the pool's
  // zeroed memory.
  auto* a = static_cast<int32_t*>(pool_alloc(self->pool, int64_t{std::max(n, 1)} * 4));
  if (!a) return nullptr;
  for (int32_t k = 0; k < n && k < size32(sizes.size()); ++k) {
    LengthValue v{};
    // An unreadable size keeps its place in the order; the sizes after it do not move up.
    if (!length_of(sizes[static_cast<size_t>(k)], &v)) continue;
    a[k] = to_units(resolve_size(g, v, 0));
    // A percentage resolved to 200 with a spacing of 10 gives 190; one resolved to 5 gives 1, not
    // -5. The lower bound matters because layout_share_widths takes a negative entry as a weight,
    // not as a width.
    if (columns && v.unit == lunit::percent) a[k] = std::max(1, a[k] - spacing);
  }
  return a;
}

// ---- sends to the document itself ----
Status env_open(Object* self, int32_t kind, AttributeItem style, Object* passed, std::span<AttributeItem> sizes,
                int32_t count, AttributeItem* items) {
  // The caller's own items ride along as a continuation at the end, behind the kind, the styles
  // and the sizes set here.
  std::vector<AttributeItem> open{item_i32(attr::element_kind, kind), style,
                                  item_obj(attr::override_style, passed)};
  open.insert(open.end(), sizes.begin(), sizes.end());
  open.push_back(gen_continue(count, items));
  return send(self, sel::env_start, std::span(open));
}

// `kind` must be the one the environment was opened with. Without items the continuation is left
// out and a single item is sent.
Status env_close(Object* self, int32_t kind, int32_t count = 0, AttributeItem* items = nullptr) {
  AttributeItem close[2] = {item_i32(attr::element_kind, kind), gen_continue(count, items)};
  return send(self, sel::env_end, std::span(close, count > 0 ? 2 : 1));
}

// `own` marks the row the region stands in; rows passed over on the way get no region height. The
// row_heights entry is read only below `rows`, because a grid without a row count has no heights
// and its rows may run on.
Status row_open(Object* self, const LayoutLevel& l, int32_t row, bool own) {
  std::vector<AttributeItem> start{item_i32(attr::own_rows, l.kind == 3 ? 1 : 0)};
  if (l.rows > 0 && row < l.rows && l.row_heights[row] > 0) start.push_back(item_i32(attr::fixed_height, l.row_heights[row]));
  if (own && l.region_height > 0) start.push_back(item_i32(attr::region_height_value, l.region_height));
  return send(self, sel::row_start, std::span(start));
}

// Works on the 0-based position after placement. In a grid of 4 columns, a region at column 2 with
// span 2 reaches 4 and gets the last-column bit; a region of full width in row 0 gets all three
// bits.
int32_t region_edges(const LayoutLevel& l) {
  int32_t e = 0;
  if (l.region_row == 0) e |= kFirstRowEdge;
  if (l.region_column == 0) e |= kFirstColumnEdge;
  if (l.region_column + l.region_column_span >= l.columns) e |= kLastColumnEdge;
  return e;
}

// Needs the region fields of the level set and the region's environment already open, since
// d->environment and d->record are passed as they stand at the call.
Status cell_open(Object* self, DocumentData* d, LayoutLevel* l, int32_t count, AttributeItem* items) {
  std::vector<AttributeItem> start{item_i32(attr::no_bracket, 1),
                                   item_obj(attr::environment, d->environment),
                                   gen_record_item(attr::environment_items, d->record),
                                   item_text(attr::style, "layoutRegion"),
                                   item_i32(attr::first_span_column, l->region_column + 1),
                                   item_i32(attr::cell_col_span, l->region_column_span),
                                   item_i32(attr::cell_row_span, l->region_row_span),
                                   item_i32(attr::edges_given, region_edges(*l)),
                                   item_i32(attr::layout_table, 1),
                                   item_ptr(attr::layout_grid, l)};
  if (l->region_height > 0) start.push_back(item_i32(attr::height_alias, l->region_height));
  if (l->region_width > 0) start.push_back(item_i32(attr::style_width, l->region_width));
  start.push_back(gen_continue(count, items));
  const Status s = send(self, sel::cell_start, std::span(start));
  // Set only after success, so that place and close_table do not end a cell that was not opened.
  if (!failed(s)) l->cell_open = 1;
  return s;
}

// The layout table with one column per grid column.
Status table_open(Object* self, DocumentData* d, LayoutLevel* l, int32_t flags) {
  AttributeItem start[6] = {gen_record_item(attr::environment_items, d->record), item_i32(attr::no_bracket, 1),
                            item_i32(attr::repeat_columns, 0),        item_ptr(attr::layout_grid, l),
                            item_i32(attr::layout_table, 1),          item_i32(attr::table_flags, flags)};
  Status s = send(self, sel::table_start, std::span(start, 6));
  if (failed(s)) return s;
  // The document's current table is noted after table_start, so that close_table can still address
  // this one at the end. table_started is set before the column list is sent: if a colspec fails,
  // layout_end still closes the table.
  l->table = d->table;
  l->table_started = 1;
  s = send(self, sel::colspec_start);
  for (int32_t k = 0; k < l->columns && !failed(s); ++k) {
    AttributeItem letter = item_of(attr::positional, ty::byte);
    letter.v.b = 'L';
    // Each column is sent as three positional items, so their order counts.
    AttributeItem spec[3] = {item_i32(attr::positional, 0), letter, item_i32(attr::positional, kColumnBreak)};
    s = send(self, sel::colspec, std::span(spec, 3));
  }
  return failed(s) ? s : send(self, sel::colspec_end);
}

// The minipage takes a region's size; the size it had comes back at the next region.
void minipage_take(PageGlobals* g, LayoutLevel* l) {
  if (!g) return;
  MinipageRecord* m = current_minipage(g);
  // The old size is saved before it is overwritten. A second take without a restore between would
  // save the region's size as the old one, which is why region restores first. A region size of 0
  // leaves the minipage's own value.
  l->saved_width = m->width;
  l->saved_height = m->height;
  l->saved = 1;
  if (l->region_width > 0) m->width = l->region_width;
  if (l->region_height > 0) m->height = l->region_height;
}

void minipage_restore(PageGlobals* g, LayoutLevel* l) {
  // `saved` makes the restore happen once per take, so region and layout_end can both call it
  // without checking whether a region had taken the minipage.
  if (!g || !l->saved) return;
  MinipageRecord* m = current_minipage(g);
  m->width = l->saved_width;
  m->height = l->saved_height;
  l->saved = 0;
}

// ---- layout_start ----
Status read_layout(Object* self, DocumentData* d, LayoutLevel* l, bool inside, int32_t count, AttributeItem* items) {
  PageGlobals* g = d->globals;
  l->columns = grid_count(count, items, attr::layout_columns, "COLUMNS");
  l->rows = grid_count(count, items, attr::layout_rows, "ROWS");
  l->kind = gen_int_of(count, items, attr::layout_origin, 0);
  l->whole_page = gen_int_of(count, items, attr::entire_page, 0);
  Object* own = gen_object_of(count, items, attr::style);
  // The container environment opens before anything is measured; the spacing and border items
  // below are looked up in d->record afterwards.
  Status s = env_open(self, sel::layout_start, own ? item_obj(attr::style, own) : item_text(attr::style, "LayoutContainer"),
                      gen_object_of(count, items, attr::override_style), {}, count, items);
  if (failed(s)) return s;
  // From here on a failure makes layout_start close the container again.
  l->container_open = 1;
  l->width = units_of(g, count, items, attr::width, 0);
  l->height = units_of(g, count, items, attr::height, -1);
  AttributeItem* spacing = d->record ? gen_slot_item(d->record, attr::border_spacing) : nullptr;
  // The border spacing in the record serves as the default for both gutters.
  const int32_t current = spacing ? pg_slot_units(g, *spacing, true) : 0;
  l->spacing[1] = units_of(g, count, items, attr::column_gutter, 0, current);
  l->spacing[0] = units_of(g, count, items, attr::row_gutter, -1, current);
  // The record has one spacing for both directions, so it gets the mean: gutters of 10 and 21 give
  // 15. The sum is made in 64 bits so that two large gutters cannot overflow.
  if (spacing) *spacing = item_i32(attr::border_spacing, static_cast<int32_t>((int64_t{l->spacing[0]} + l->spacing[1]) / 2));
  if (AttributeItem* rule = d->record ? gen_slot_item(d->record, attr::border_width) : nullptr)
    *rule = item_i32(attr::border_width, 0);
  const auto widths = listed(count, items, attr::grid_column_widths, attr::column_widths);
  const auto heights = listed(count, items, attr::grid_row_heights, attr::row_heights);
  // Listed sizes can enlarge the grid: a column count of 2 with three widths makes 3 columns.
  // Sizes alone, without a count, also make a grid.
  l->columns = std::max(l->columns, size32(widths.size()));
  l->rows = std::max(l->rows, size32(heights.size()));
  l->widths_given = !widths.empty();
  l->gridded = l->columns > 0 || l->rows > 0;
  // Regions are placed without a layout table inside a layout, and (for a
  // document that places regions itself) in a layout without a grid.
  const bool own_regions = d->layout_marker < 0 && !l->gridded;
  // Kinds 1 and 3 are kept out of this, so a nested layout of these kinds with a grid still gets a
  // table.
  l->absolute = (inside || own_regions) && l->kind != 1 && l->kind != 3;
  // Gives the arrays below one column to hold, and makes get_layout_cols answer 1 for a layout
  // without a grid.
  if (!l->gridded) l->columns = 1;
  l->column_widths = size_array(self, g, widths, l->columns, l->spacing[1], true);
  l->row_heights = size_array(self, g, heights, l->rows, l->spacing[0], false);
  // Holds for each column the first row that is free again. A region in row 0 with a row span of 2
  // stores 2, so row 1 is taken and row 2 is free; zeroed entries mean that all columns start
  // free.
  l->occupancy = static_cast<int32_t*>(pool_alloc(self->pool, int64_t{l->columns} * 4));
  // Arrays that were allocated are freed by layout_start, which sees the failed status.
  if (!l->column_widths || !l->row_heights || !l->occupancy) return st::out_of_memory;
  // Negative widths are weights on what the fixed ones leave: 200, -1, -2 in a minipage of 500
  // leave 300 and become 200, 100, 200. Without globals 500 units are assumed.
  layout_share_widths(l->column_widths, l->columns, g ? current_minipage(g)->width : 500);
  // With -1 as the available size nothing is shared out, so negative heights simply become 0,
  // which the row and cell sends treat as no height.
  layout_share_widths(l->row_heights, l->rows, -1);
  if (!l->gridded) {
    if (l->absolute && l->whole_page) xpmlog(kMessages, kNotSupported, {"WHOLEPAGE", "LAYOUT"});
    else if (own_regions && !inside) l->no_table = 1;  // its regions are placed, not in a row
    else xpmlog(kMessages, kNoGrid, {}), l->no_table = 1;
  } else if (l->whole_page) {
    xpmlog(kMessages, kWholePageWithGrid, {});
    l->whole_page = 0;
  }
  return 0;
}

// Prepares the level above the current one, makes it current, then opens the layout table if it
// needs one. In a new layout no row is opened here: the first region does that through place.
Status layout_start(Object* self, DocumentData* d, int32_t count, AttributeItem* items) {
  LayoutStack* ls = make_layouts(self, d);
  if (!ls) return st::out_of_memory;
  // `level` counts the open layouts and is also the index of the innermost one, with 0 meaning
  // none; the next layout therefore goes to level + 1.
  if (ls->level >= kLayoutLevels) {
    xpmlog(kMessages, kTooDeep, {});
    return st::reported;
  }
  PageGlobals* g = d->globals;
  LayoutLevel* l = &ls->levels[ls->level + 1];
  // A suspended level keeps its arrays when it ends. If they are gone, the resume request is
  // ignored and the layout is started as a new one.
  const bool resume = gen_int_of(count, items, attr::resume_layout) != 0 && l->column_widths;
  if (resume) {
    l->region_placed = 0;
  } else {
    // The slot may still hold the arrays of a layout that was suspended and not resumed; they must
    // be freed before the reset below drops their pointers.
    free_arrays(self, l);
    *l = LayoutLevel{};
    // No row is open yet. Row 0 is a real row, so the zero of a fresh level would make reach_row
    // skip opening it.
    l->row_open = -1;
    // The pending mark moves from the globals into the level for as long as this layout lasts;
    // layout_end puts it back.
    if (g && g->container_pending) l->nested = 1, g->container_pending = 0;
    const Status s = read_layout(self, d, l, ls->level > 0, count, items);
    if (failed(s)) {
      // Nothing stays open of a layout that could not start.
      if (l->container_open) env_close(self, sel::layout_start);
      free_arrays(self, l);
      *l = LayoutLevel{};
      return s;
    }
  }
  // Raised before the table is opened, so that after a failure there layout_end still finds this
  // level and closes what it holds.
  ++ls->level;
  if (g) g->layout_open = 1;
  if (!table_layout(*l)) return 0;
  const int32_t flags = gen_int_of(count, items, attr::table_flags, g ? kFlagsWithGlobals : kFlagsWithout);
  Status s = table_open(self, d, l, flags);
  if (failed(s) || !resume) return s;
  // A resumed layout goes on in the region it was suspended in.
  l->row_open = l->region_row;
  s = row_open(self, *l, l->region_row, true);
  return failed(s) ? s : cell_open(self, d, l, count, items);
}

// ---- region ----
struct RegionSizes {
  int32_t width, height;
  // These tell a given size from an absent one: place falls back to the grid's sizes only when the
  // item is absent, so an explicit 0 stands.
  bool width_set, height_set;
};

// The region's own sizes, with the layout's size as the reference of percentages.
RegionSizes read_sizes(PageGlobals* g, LayoutLevel* l, int32_t count, AttributeItem* items) {
  RegionSizes r{};
  MinipageRecord* m = g ? current_minipage(g) : nullptr;
  const int32_t keep_w = m ? m->width : 0, keep_h = m ? m->height : 0;
  // resolve_size gets no layout size as an argument, so the layout's size is lent to the minipage
  // while the region's lengths are read. In a layout 600 wide, a region width of 50 percent thus
  // gives 300. The old values go back before returning.
  if (m && l->width > 0) m->width = l->width;
  if (m && l->height > 0) m->height = l->height;
  r.width_set = gen_find_item(count, items, attr::width) != nullptr;
  r.height_set = gen_find_item(count, items, attr::height) != nullptr;
  r.width = units_of(g, count, items, attr::width, 0);
  r.height = units_of(g, count, items, attr::height, -1);
  l->region_spacing[1] = units_of(g, count, items, attr::column_gutter, 0, l->spacing[1]);
  l->region_spacing[0] = units_of(g, count, items, attr::row_gutter, -1, l->spacing[0]);
  l->region_x = units_of(g, count, items, attr::layout_x, 0);
  l->region_y = units_of(g, count, items, attr::layout_y, -1);
  if (m) m->width = keep_w, m->height = keep_h;
  return r;
}

// Adds the entries the span covers and ignores those past the grid: for 100, 150, 200, a span of 2
// from index 1 gives 350. With no entries the answer is 0, which later counts as no size. The
// 64-bit sum is capped, not wrapped.
int32_t sum_of(const int32_t* a, int32_t n, int32_t from, int32_t span) {
  int64_t s = 0;
  for (int32_t k = from; k < from + span && k < n; ++k) s += a[k];
  return static_cast<int32_t>(std::min<int64_t>(s, 2147483647));
}

// Rows up to the region's: the open one closed, skipped ones opened and closed.
Status reach_row(Object* self, LayoutLevel* l) {
  // A region beside the previous one stays in the open row. Otherwise, with row 0 open and a
  // region for row 3, row 0 ends, rows 1 and 2 are opened and ended empty, and row 3 stays open.
  // At first row_open is -1 and no row end is sent.
  if (l->region_row <= l->row_open) return 0;
  Status s = 0;
  if (l->row_open >= 0) s = send(self, sel::row_end);
  for (int32_t r = l->row_open + 1; r <= l->region_row && !failed(s); ++r) {
    s = row_open(self, *l, r, r == l->region_row);
    if (!failed(s) && r < l->region_row) s = send(self, sel::row_end);
  }
  l->row_open = l->region_row;
  return s;
}

Status place(Object* self, LayoutLevel* l, const RegionSizes& size, int32_t count, AttributeItem* items) {
  const AttributeItem* row = gen_find_item(count, items, attr::layout_row);
  const AttributeItem* column = gen_find_item(count, items, attr::column);
  // Requests count rows and columns from 1, the level from 0. Without an item the region goes to
  // the position following the last placed one, and the given flags let layout_place_region treat
  // the two cases differently.
  RegionAsk a{row ? gen_item_int(*row) - 1 : l->current_row, column ? gen_item_int(*column) - 1 : l->current_column,
              gen_int_of(count, items, attr::row_span, 1), gen_int_of(count, items, attr::column_span, 1),
              row != nullptr, column != nullptr};
  // Without a table the position is only bounded from below; neither occupancy nor the current
  // position is touched.
  if (!table_layout(*l)) {
    l->region_row = std::max(0, a.row), l->region_column = std::max(0, a.column);
    l->region_row_span = std::max(1, a.row_span), l->region_column_span = std::max(1, a.column_span);
    l->region_width = size.width, l->region_height = size.height;
    return 0;
  }
  Status s = 0;
  if (l->cell_open) {
    s = send(self, sel::cell_end, item_i32(attr::no_bracket, 1));
    // Cleared before the status is checked, so a failed cell end is not sent a second time by
    // layout_end.
    l->cell_open = 0;
    if (failed(s)) return s;
  }
  // May move the region and shorten its spans, so the values must be read back from `a` before
  // sizes are summed or rows are opened.
  layout_place_region(l, &a);
  l->region_row = a.row, l->region_column = a.column;
  l->region_row_span = a.row_span, l->region_column_span = a.column_span;
  l->region_width = size.width_set ? size.width : sum_of(l->column_widths, l->columns, a.column, a.column_span);
  l->region_height = size.height_set ? size.height : sum_of(l->row_heights, l->rows, a.row, a.row_span);
  return reach_row(self, l);
}

// Undoes the previous region before starting the next: minipage size, then environment, then (in
// place) the cell and perhaps the row. The new region then opens its environment and after that
// its cell.
Status region(Object* self, DocumentData* d, int32_t count, AttributeItem* items) {
  LayoutStack* ls = static_cast<LayoutStack*>(d->layout_records);
  if (!ls || ls->level == 0) {
    // A region outside a layout is reported but returns 0, so the request goes on.
    xpmlog(kMessages, kNoLayout, {});
    return 0;
  }
  PageGlobals* g = d->globals;
  LayoutLevel* l = &ls->levels[ls->level];
  minipage_restore(g, l);
  Status s = 0;
  if (g && g->region_environment) {
    g->region_environment = 0;
    s = env_close(self, sel::region);
    if (failed(s)) return s;
  }
  if (l->region_env_open) {
    // Cleared ahead of the send, so a failing close is not repeated at the next region or at the
    // layout's end.
    l->region_env_open = 0;
    s = env_close(self, sel::region, count, items);
    if (failed(s)) return s;
  }
  // The two unsupported options are only reported; the region is placed all the same.
  if (gen_find_item(count, items, attr::chain)) xpmlog(kMessages, kNotSupported, {"CHAIN", "REGION"});
  if (gen_find_item(count, items, attr::continue_region)) xpmlog(kMessages, kNotSupported, {"CONTINUE", "REGION"});
  const RegionSizes size = read_sizes(g, l, count, items);
  l->region_placed = 1;
  s = place(self, l, size, count, items);
  if (failed(s)) return s;
  if (g) g->region_width = l->region_width, g->region_height = l->region_height;
  // Kept at 1 or more because it is the divisor below.
  const int32_t res = g ? std::max(1, g->res_mean) : 0;
  // At a resolution of 300, a width of 600 goes out as 600 * 150 / 300 = 300. The product is made
  // in 64 bits; without globals the value is sent unscaled.
  auto scaled = [&](int32_t v) { return g ? static_cast<int32_t>(int64_t{v} * kSizeResolution / res) : v; };
  std::vector<AttributeItem> sizes;
  if (l->region_height > 0) sizes.push_back(item_i32(attr::height_alias, scaled(l->region_height)));
  if (l->region_width > 0) sizes.push_back(item_i32(attr::style_width, scaled(l->region_width)));
  Object* own = gen_object_of(count, items, attr::style);
  s = env_open(self, sel::region, own ? item_obj(attr::style, own) : item_text(attr::style, "LayoutRegion"),
               gen_object_of(count, items, attr::override_style), std::span(sizes), count, items);
  if (failed(s)) return s;
  l->region_env_open = 1;
  if (!table_layout(*l)) return 0;
  s = cell_open(self, d, l, count, items);
  if (failed(s)) return s;
  // Comes last, so a failed cell leaves the minipage as it was. The next region or layout_end
  // gives the old size back.
  minipage_take(g, l);
  return 0;
}

// ---- layout_end ----
Status keep_first(Status first, Status s) { return failed(first) ? first : s; }

// Goes on after a failing step so that everything still open gets its end, and returns the first
// failure. The order is cell, row, region environment, table.
Status close_table(Object* self, LayoutLevel* l) {
  Status s = 0;
  if (l->cell_open) s = send(self, sel::cell_end, item_i32(attr::no_bracket, 1));
  l->cell_open = 0;
  if (l->row_open >= 0) s = keep_first(s, send(self, sel::row_end));
  l->row_open = -1;
  if (l->region_env_open) s = keep_first(s, env_close(self, sel::region));
  l->region_env_open = 0;
  // Has to come before table_end and before the pointer is cleared: it addresses the table noted
  // when the layout opened.
  if (l->table) s = keep_first(s, send(l->table, sel::set_inhibit_bottom));
  s = keep_first(s, send(self, sel::table_end, item_i32(attr::no_bracket, 1)));
  l->table = nullptr;
  l->table_started = 0;
  return s;
}

Status layout_end(Object* self, DocumentData* d, int32_t count, AttributeItem* items) {
  LayoutStack* ls = static_cast<LayoutStack*>(d->layout_records);
  // An end without an open layout is silently accepted.
  if (!ls || ls->level == 0) return 0;
  PageGlobals* g = d->globals;
  LayoutLevel* l = &ls->levels[ls->level];
  // Suspending closes the table and the region but keeps the arrays, the region's position and the
  // open container in the level, where a layout_start with the resume item finds them.
  const bool suspend = gen_int_of(count, items, attr::suspend_layout) != 0;
  minipage_restore(g, l);
  Status s = 0;
  if (table_layout(*l) && l->table_started) {
    s = close_table(self, l);
  } else if (l->region_env_open) {
    // A region of a layout without a table is closed too: no environment outlives its layout.
    s = env_close(self, sel::region);
    l->region_env_open = 0;
  }
  if (!suspend) {
    // A pending mark present here was set after this layout started, as the start had cleared it.
    // It is used up with this container; clearing container_open keeps the close below from being
    // sent twice.
    if (g && g->container_pending && l->container_open) {
      s = keep_first(s, env_close(self, sel::layout_start));
      l->container_open = 0;
      g->container_pending = 0;
    }
    free_arrays(self, l);
    if (l->container_open) s = keep_first(s, env_close(self, sel::layout_start));
    l->container_open = 0;
    // Gives back the mark that layout_start took over. This must follow the block above, which
    // would otherwise take it for this layout's own.
    if (g && l->nested) g->container_pending = 1;
  }
  // The level closes even when a step failed.
  --ls->level;
  // Stays set while an outer layout is still open.
  if (g) g->layout_open = ls->level > 0;
  return s;
}
}  // namespace

// Null until the document has started its first layout; callers have to check.
LayoutStack* gendoc_layouts(DocumentData* d) { return static_cast<LayoutStack*>(d->layout_records); }

void gendoc_layout_release(Object* self, DocumentData* d) {
  auto* ls = static_cast<LayoutStack*>(d->layout_records);
  if (!ls) return;
  // Goes through every level, not just the open ones, because a suspended layout keeps its arrays
  // above the current level. Nothing is sent: environments and tables are not closed here.
  for (LayoutLevel& l : ls->levels) free_arrays(self, &l);
  pool_free(self->pool, ls);
  d->layout_records = nullptr;
}

GENDOC_EVENT(gendoc_layout_start) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) { return layout_start(self, d, count, items); });
}

GENDOC_EVENT(gendoc_region) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) { return region(self, d, count, items); });
}

GENDOC_EVENT(gendoc_layout_end) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) { return layout_end(self, d, count, items); });
}

GENDOC_EVENT(gendoc_get_layout_cols) {
  TraceGuard trace(self, context, selector);
  const LayoutStack* ls = gendoc_layouts(gendoc_data(self));
  // Outside a layout the answer is 0. The status is 0 in either case, and without an item to fill
  // nothing is written.
  const int32_t columns = ls && ls->level > 0 ? ls->levels[ls->level].columns : 0;
  if (count > 0) answer_i32(items[0], columns);
  return 0;
}
