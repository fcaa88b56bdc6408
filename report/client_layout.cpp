// resolveLayout: placing the children of a grid layout (by position, by
// column, then in flow) and sizing its columns and rows.
#include <algorithm>
#include <cctype>
#include <vector>

#include "report/include/cell_records.h"
#include "report/client_layout.h"
#include "report/client_render.h"
#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace {
// Report-model operations (class proxy, entry).
constexpr int32_t kGrid = 84, kRowCount = 8, kColumnCount = 10, kDefaultWidth = 9, kDefaultHeight = 30,
                  kDefaultColumnSpacing = 35, kDefaultRowSpacing = 26, kColumnEntries = 16, kRowEntries = 23;
constexpr int32_t kColumnEntry = 82, kEntryColumn = 12, kEntryWidth = 24, kEntryColumnSpacing = 26;
constexpr int32_t kRowEntry = 85, kEntryRow = 8, kEntryHeight = 3, kEntryRowSpacing = 15;
constexpr int32_t kVisual = 99, kConstraint = 48;
constexpr int32_t kConstraintProxy = 83, kRow = 46, kColumn = 38, kRowSpan = 29, kColumnSpan = 41, kFill = 15,
                  kWidth = 26, kHeight = 30, kHorizontalText = 48, kVerticalText = 36;

// A size or spacing text that cannot be read ends the resolving with this status; no default takes
// its place.
constexpr Status kBadLength = st::bad_item;

// An optional length. `present` tells a length that was not given from one that was given as zero,
// which `value` alone cannot do.
struct Length {
  bool present = false;
  LayoutNumber value{};
};

// Reads a length from the text of a model value. A null value succeeds with `present` false, so
// callers can go on to a default, while a text that yolpart does not read fails. The number and
// unit come out of the dimension that yolpart leaves in a scratch attribute.
Status parse(ClientData* d, const Model& m, ModelRef value, Length* out) {
  *out = Length{};
  if (!value) return 0;
  std::string text = m.value_text(value);
  StyleAttribute a{};
  a.id = attr::format_width;
  Object* strings = d->adapter.string_manager ? d->adapter.string_manager : yolv::yolgsm();
  if (yolv::yolpart(strings, &a, text.data(), size32(text.size())) != 0) return kBadLength;
  out->present = true;
  out->value = LayoutNumber{a.value.dimension.value, a.value.dimension.unit, 0, nullptr};
  return 0;
}

// Works out one grid. The counters and `placed_` start from their member initialisers and run does
// not reset the counters, so a Resolver serves a single run.
class Resolver {
 public:
  Resolver(ClientData* d, Grid* g) : d_(d), m_(client_model(d)), g_(g) {}

  // The order matters: the default sizes are read before placing, because place_in_frame falls
  // back on them, and the column and row entries come last, because their sizes overwrite what the
  // children asked for.
  Status run(ModelRef layout, ModelRef children) {
    // Without a layout the answer is one column and no rows, and nothing is placed.
    g_->columns = 1;
    g_->rows = 0;
    if (!layout) return 0;
    // A negative count becomes 0, which leaves that direction open: fits_row and fits_column then
    // have no upper limit.
    rows_ = std::max(0, m_.i32(kGrid, kRowCount, layout));
    columns_ = std::max(0, m_.i32(kGrid, kColumnCount, layout));
    Status s = 0;
    if (failed(s = parse(d_, m_, m_.ref(kGrid, kDefaultWidth, layout), &default_width_))) return s;
    if (failed(s = parse(d_, m_, m_.ref(kGrid, kDefaultHeight, layout), &default_height_))) return s;
    Length column_spacing, row_spacing;
    if (failed(s = parse(d_, m_, m_.ref(kGrid, kDefaultColumnSpacing, layout), &column_spacing))) return s;
    if (failed(s = parse(d_, m_, m_.ref(kGrid, kDefaultRowSpacing, layout), &row_spacing))) return s;
    g_->column_spacing = column_spacing.value;
    g_->row_spacing = row_spacing.value;
    ModelRef list = m_.as_array(children);
    const int32_t n = m_.length(list);
    // No children gives 0 by 0, which client_render_layout takes as nothing to draw. The default
    // spacings are already stored by then.
    if (n == 0) {
      g_->columns = 0;
      return 0;
    }
    placed_.assign(static_cast<size_t>(n), false);
    s = place_all(list, n);
    // A declared count wins; an open one is taken from how far placing got. Both are stored before
    // the status is checked, so they are filled in even when placing failed.
    g_->columns = columns_ ? columns_ : in_use_;
    g_->rows = rows_ ? rows_ : cursor_;
    if (failed(s)) return s;
    if (failed(s = column_entries(layout, column_spacing))) return s;
    return row_entries(layout, row_spacing);
  }

 private:
  // Row 0 or a negative row never fits, so a child whose constraint gives such a row drops out of
  // pass 1 and is left to the later passes.
  bool fits_row(int32_t r) const { return r >= 1 && (rows_ == 0 || r <= rows_); }
  bool fits_column(int32_t c) const { return c >= 1 && (columns_ == 0 || c <= columns_); }

  // Finds or adds the cell with key (a, b, 0). Children and sizes share one collection: `a` is a
  // row number for a child and a gridkey value for a size or spacing, with `b` as the column or
  // row it belongs to. `existed` tells whether the key was there before, and success without a
  // cell is turned into out_of_memory.
  Status cell(int32_t a, int32_t b, CellRecord** out, bool* existed) {
    AttributeItem items[5] = {item_i32(0, a), item_i32(0, b), item_i32(0, 0), item_of(0, ty::v64),
                              item_of(attr::key_present, ty::flag)};
    Status s = send(g_->cells, sel::get_or_add, std::span<AttributeItem>(items));
    *out = static_cast<CellRecord*>(items[3].v.ptr);
    *existed = items[4].p.flag != 0;
    return failed(s) ? s : (*out ? 0 : st::out_of_memory);
  }
  // Stores a size or spacing, replacing whatever the cell held, so the last writer wins. The unit
  // travels in the item's id field, where size_of reads it back.
  Status set_number(int32_t a, int32_t b, double value, int32_t unit) {
    CellRecord* c = nullptr;
    bool existed = false;
    Status s = cell(a, b, &c, &existed);
    if (failed(s)) return s;
    c->value = item_of(static_cast<int16_t>(unit), cellkind::number);
    c->value.v.d = value;
    return 0;
  }

  // The child at (row, column): a global reference, and with a constraint
  // the sizes it asks for.
  Status place(int32_t row, int32_t column, ModelRef child, ModelRef constraint) {
    // Noted before anything can fail. place_in_frame may store a global reference and then fail on
    // a bad width; drop_children walks up to last_row and last_column and so still reaches that
    // reference. in_use_ and max_row_ move only after success.
    g_->last_row = std::max(g_->last_row, row);
    g_->last_column = std::max(g_->last_column, column);
    int32_t depth = 0;
    Status s = client_push_frame(d_, 0, &depth);
    if (failed(s)) return s;
    s = place_in_frame(row, column, child, constraint);
    client_pop_to(d_, depth);
    if (!failed(s)) {
      in_use_ = std::max(in_use_, column);
      max_row_ = std::max(max_row_, row);
    }
    return s;
  }
  // Runs inside the frame opened by place. The child is kept as a global reference because the
  // cell has to hold it after that frame is popped.
  Status place_in_frame(int32_t row, int32_t column, ModelRef child, ModelRef constraint) {
    CellRecord* c = nullptr;
    bool existed = false;
    Status s = cell(row, column, &c, &existed);
    if (failed(s)) return s;
    // A later child at the same position replaces the earlier one, whose global reference has to
    // be dropped here because the cell is the only place in the grid that holds it.
    if (existed && c->value.type == cellkind::reference) m_.drop_global(c->value.v.ptr);
    c->value = item_of(0, cellkind::reference);
    c->value.v.ptr = m_.global(child);
    // Without a constraint the child asks for no size at all, not even the layout's default; its
    // column and row are then sized by other children or by the entries.
    if (!constraint) return 0;
    // Spans below 1 count as 1: sizes are divided by them.
    const int32_t rs = std::max(1, m_.i32(kConstraintProxy, kRowSpan, constraint));
    // A spanning child's size is shared out evenly, but only its first column or row records a
    // share: a width of 300 over 3 columns stores 100 for `column` and nothing for the next two.
    const int32_t cs = std::max(1, m_.i32(kConstraintProxy, kColumnSpan, constraint));
    const std::string fill = m_.text(kConstraintProxy, kFill, constraint);
    // Only the first letter of the fill counts, in either case; 0 stands for no fill.
    const char mode = fill.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(fill[0])));
    Length w, h;
    ModelRef width = m_.ref(kConstraintProxy, kWidth, constraint);
    ModelRef height = m_.ref(kConstraintProxy, kHeight, constraint);
    // The child's own width comes before the layout's default. A width that is given but
    // unreadable fails rather than falling back.
    if (width) {
      if (failed(s = parse(d_, m_, width, &w))) return s;
    } else {
      w = default_width_;
    }
    if (height) {
      if (failed(s = parse(d_, m_, height, &h))) return s;
    } else {
      h = default_height_;
    }
    // A column's width comes from widths and a row's height from heights,
    // whatever the fill.
    if (w.present) {
      s = set_number(gridkey::column_width, column, w.value.value / cs, w.value.unit);
    } else if (mode != 'B' && mode != 'H' && cs == 1) {
      // The marker says that a child is here but named no width. Because it makes the cell exist,
      // entry_sizes does not put a weight of 1 there, and size_of later answers it as an empty
      // length. A child filling with B or H, or spanning several columns, leaves no marker, so the
      // weight can still apply.
      s = set_number(gridkey::column_width, column, kUnspecifiedSize, layout_unit::none);
    }
    if (failed(s)) return s;
    if (h.present) return set_number(gridkey::row_height, row, h.value.value / rs, h.value.unit);
    // The same rule for the row, with V in place of H.
    if (mode != 'B' && mode != 'V' && rs == 1)
      return set_number(gridkey::row_height, row, kUnspecifiedSize, layout_unit::none);
    return 0;
  }

  ModelRef constraint_of(ModelRef child) { return m_.ref(kVisual, kConstraint, child); }

  // Places the children in three passes, from the most to the least definite position. `placed_`
  // carries from pass to pass which list indexes are done, and `cursor_` carries the row where
  // placing goes on.
  Status place_all(ModelRef list, int32_t n) {
    Status s = 0;
    // Pass 1: by position.
    for (int32_t i = 0; i < n && !failed(s); ++i) {
      ModelRef child = m_.element(list, i);
      ModelRef c = constraint_of(child);
      if (!c) continue;
      const int32_t r = m_.i32(kConstraintProxy, kRow, c), col = m_.i32(kConstraintProxy, kColumn, c);
      // Both coordinates must fit. With 2 declared columns, a child at row 1, column 3 is not
      // placed here; pass 2 skips it too, since its column does not fit, and it ends up in the
      // flow.
      if (fits_row(r) && fits_column(col)) {
        s = place(r, col, child, c);
        placed_[static_cast<size_t>(i)] = true;
      }
    }
    // Pass 2: by column, from one below the rows used so far.
    cursor_ = max_row_ + 1;
    for (int32_t i = 0; i < n && !failed(s) && fits_row(cursor_); ++i) {
      if (placed_[static_cast<size_t>(i)]) continue;
      ModelRef child = m_.element(list, i);
      ModelRef c = constraint_of(child);
      if (!c) continue;
      const int32_t r = m_.i32(kConstraintProxy, kRow, c), col = m_.i32(kConstraintProxy, kColumn, c);
      // What remains for this pass is a child with a usable column but no usable row.
      if (fits_row(r) || !fits_column(col)) continue;
      // The search goes down from `cursor_` to the first row whose cell in this column is free,
      // and `cursor_` then stays at that row. With `max_row_` 1, two children for column 1 land in
      // rows 2 and 3, and a following one for column 2 starts at row 3, not row 2.
      int32_t row = cursor_;
      while (fits_row(row) && client_grid_cell(g_->cells, row, col)) ++row;
      // With a declared row count, a column that is full down to the last row ends the whole pass;
      // children not yet placed are left to pass 3.
      if (!fits_row(row)) break;
      s = place(row, col, child, c);
      placed_[static_cast<size_t>(i)] = true;
      cursor_ = row;
    }
    if (failed(s)) return s;
    // Neither pass placed a child, so the flow has to begin at row 1: the first child gets column
    // 1, which raises `cursor_` from 0 to 1.
    if (max_row_ == 0) cursor_ = 0;
    // The flow wraps at the widest column reached so far, not at the declared column count, so
    // with nothing placed it runs down a single column. The floor of 1 also keeps the remainder in
    // pass 3 from dividing by zero.
    in_use_ = std::max(in_use_, 1);
    // Pass 3: the rest in flow, row by row.
    for (int32_t i = 0; i < n && !failed(s); ++i) {
      if (placed_[static_cast<size_t>(i)]) continue;
      // The column follows from the index in the whole list, so children placed earlier still use
      // up their turn. With `in_use_` 3, index 4 goes to column 2 whether or not index 3 was
      // placed before.
      const int32_t column = i % in_use_ + 1;
      if (column == 1) {
        // When the declared rows are used up, the remaining children are left out and the status
        // stays successful.
        if (rows_ && cursor_ >= rows_) break;
        ++cursor_;
      }
      ModelRef child = m_.element(list, i);
      s = place(cursor_, column, child, constraint_of(child));
    }
    return s;
  }

  // Sizes from the layout's column or row entries (or its defaults).
  Status entries(ModelRef layout, int32_t list_entry, int32_t proxy, int32_t index_entry, int32_t size_entry,
               int32_t spacing_entry, const Length& default_size, const Length& default_spacing, int32_t limit,
               int32_t size_key, int32_t spacing_key) {
    // Shared by columns and rows; the proxy and entry numbers and the two size keys passed in make
    // the difference.
    ModelRef list = m_.as_array(m_.ref(kGrid, list_entry, layout));
    for (int32_t i = 0, n = m_.length(list); i < n; ++i) {
      int32_t depth = 0;
      Status s = client_push_frame(d_, 0, &depth);
      if (failed(s)) return s;
      ModelRef entry = m_.element(list, i);
      const int32_t at = m_.i32(proxy, index_entry, entry);
      // An entry beyond the declared count is skipped without failing; a limit of 0 accepts every
      // index.
      if (limit == 0 || at <= limit) s = entry_sizes(entry, at, proxy, size_entry, spacing_entry, default_size,
                                                    default_spacing, size_key, spacing_key);
      client_pop_to(d_, depth);
      if (failed(s)) return s;
    }
    return 0;
  }
  // Applies one entry to column or row `at`. The entry's own size comes first, then the layout's
  // default, and either replaces a size stored while placing children.
  Status entry_sizes(ModelRef entry, int32_t at, int32_t proxy, int32_t size_entry, int32_t spacing_entry,
                    const Length& default_size, const Length& default_spacing, int32_t size_key,
                    int32_t spacing_key) {
    Length size, spacing;
    Status s = 0;
    ModelRef given = m_.ref(proxy, size_entry, entry);
    if (given && failed(s = parse(d_, m_, given, &size))) return s;
    if (!given) size = default_size;
    CellRecord* c = nullptr;
    bool existed = false;
    // Fetched even when there is no size to store, because `existed` decides whether the fallback
    // weight applies.
    if (failed(s = cell(size_key, at, &c, &existed))) return s;
    if (size.present) {
      c->value = item_of(static_cast<int16_t>(size.value.unit), cellkind::number);
      c->value.v.d = size.value.value;
    } else if (!existed) {
      // Neither the entry, the default nor a child has said anything about this column or row, so
      // it takes a weight of 1.
      c->value = item_of(static_cast<int16_t>(layout_unit::weight), cellkind::number);
      c->value.v.d = 1;
    }
    ModelRef gap = m_.ref(proxy, spacing_entry, entry);
    if (gap && failed(s = parse(d_, m_, gap, &spacing))) return s;
    if (!gap) spacing = default_spacing;
    // With no spacing from the entry or the layout no cell is written, and size_of answers an
    // empty length for this key.
    if (!spacing.present) return 0;
    return set_number(spacing_key, at, spacing.value.value, spacing.value.unit);
  }
  Status column_entries(ModelRef layout, const Length& spacing) {
    return entries(layout, kColumnEntries, kColumnEntry, kEntryColumn, kEntryWidth, kEntryColumnSpacing, default_width_,
                 spacing, columns_, gridkey::column_width, gridkey::column_spacing);
  }
  Status row_entries(ModelRef layout, const Length& spacing) {
    return entries(layout, kRowEntries, kRowEntry, kEntryRow, kEntryHeight, kEntryRowSpacing, default_height_, spacing,
                 rows_, gridkey::row_height, gridkey::row_spacing);
  }

  ClientData* d_;
  Model m_;
  Grid* g_;
  int32_t rows_ = 0, columns_ = 0;  // 0: open
  // `cursor_` is the row that passes 2 and 3 work at and becomes the row count when none is
  // declared. `max_row_` and `in_use_` are the highest row and column of the children placed
  // successfully.
  int32_t cursor_ = 0, max_row_ = 0, in_use_ = 0;
  Length default_width_, default_height_;
  // By list index, set in passes 1 and 2; pass 3 reads it but does not mark the children it
  // places.
  std::vector<bool> placed_;
};
}  // namespace

// Looks a cell up without asking for it to be added, unlike Resolver::cell. A failed call reads
// the same as a missing cell: null.
CellRecord* client_grid_cell(Object* cells, int32_t a, int32_t b) {
  AttributeItem items[4] = {item_i32(0, a), item_i32(0, b), item_i32(0, 0), item_of(0, ty::v64)};
  if (failed(send(cells, sel::get_attrs, std::span<AttributeItem>(items)))) return nullptr;
  return static_cast<CellRecord*>(items[3].v.ptr);
}

// Fills `grid` from a layout and its children. A collection in grid->cells is emptied and used
// again, otherwise a new one is made and left there for the caller. Emptying does not go through
// drop_global, so references from an earlier run must be released first, as client_render_layout
// does.
Status client_resolve_grid(ClientData* d, TaskContext* task, ModelRef layout, ModelRef children, Grid* grid) {
  Status s = 0;
  if (grid->cells) {
    s = send(grid->cells, sel::remove_all);
  } else {
    AttributeItem extra[] = {item_ptr(attr::task_context, task), item_flag(attr::never_spill, 1),
                             item_obj(attr::string_manager, d->adapter.string_manager)};
    s = host_new_inst("BI", "CellCltn", &grid->cells, nullptr, static_cast<int32_t>(std::size(extra)), extra);
  }
  // Cleared before the status is checked: after a failure here last_row and last_column are 0, and
  // drop_children finds nothing to walk.
  grid->columns = grid->rows = grid->last_row = grid->last_column = 0;
  grid->row_spacing = grid->column_spacing = LayoutNumber{};
  if (failed(s)) return s;
  int32_t depth = 0;
  if (failed(s = client_push_frame(d, 0, &depth))) return s;
  s = Resolver(d, grid).run(layout, children);
  client_pop_to(d, depth);
  return s;
}

// Items: {0, 7} layout, {0, 7} children, {0, 12} cell collection (in and
// out); optional {139} task, {373 out} columns, {2352 out} rows, {3107} and
// {3108} addresses of length values for the default row and column spacing.
Status client_resolve_layout(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                             Callable*) {
  if (count < 3 || !items) return st::bad_item;
  ClientData* d = client_data(self, context);
  Items in(count, items);
  Items rest(count - 3, items + 3);
  auto* task = static_cast<TaskContext*>(rest.ptr(attr::task_context));
  Grid grid{};
  grid.cells = items[2].v.obj;
  // Without a task item, a new collection is made under the owner of the object's pool, if it has
  // one.
  Status s = client_resolve_grid(d, task ? task : (self->pool ? self->pool->owner : nullptr), items[0].v.ptr,
                                 items[1].v.ptr, &grid);
  // Handed back whatever the status, so that a collection made during a failed call still reaches
  // the caller. The optional answers below are likewise filled without looking at `s`.
  items[2] = item_obj(attr::positional, grid.cells);
  if (AttributeItem* c = rest.find(attr::layout_columns)) answer_i32(*c, grid.columns);
  if (AttributeItem* r = rest.find(attr::layout_rows)) answer_i32(*r, grid.rows);
  if (auto* row = static_cast<LayoutNumber*>(rest.ptr(attr::row_gutter))) *row = grid.row_spacing;
  if (auto* column = static_cast<LayoutNumber*>(rest.ptr(attr::column_gutter))) *column = grid.column_spacing;
  return s;
}

namespace {
char first_upper(const Model& m, int32_t entry, ModelRef constraint) {
  const std::string t = m.text(kConstraintProxy, entry, constraint);
  return t.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
}

// Reads back what set_number or entry_sizes stored. A missing cell, a cell that is not a number
// and the kUnspecifiedSize marker all give an empty length, so the marker's value never reaches
// the output manager.
LayoutNumber size_of(Object* cells, int32_t a, int32_t b) {
  const CellRecord* c = client_grid_cell(cells, a, b);
  if (!c || c->value.type != cellkind::number || c->value.v.d == kUnspecifiedSize) return LayoutNumber{};
  return LayoutNumber{c->value.v.d, c->value.id, 0, nullptr};
}

// Drops the global references of children a failed rendering left in the grid.
void drop_children(const Model& m, Object* cells, int32_t rows, int32_t columns) {
  for (int32_t k = 1; k <= rows; ++k) {
    for (int32_t l = 1; l <= columns; ++l) {
      CellRecord* c = client_grid_cell(cells, k, l);
      if (!c || c->value.type != cellkind::reference) continue;
      m.drop_global(c->value.v.ptr);
      // Emptied so that a second walk over the same cells cannot drop the reference twice.
      c->value = AttributeItem{};
    }
  }
}

// Draws the grid row by row and releases each child's reference as soon as that child is done. The
// two spacings are the caller's variables, overwritten for every row and column, and regions are
// given their addresses. The first failure stops both loops.
Status render_cells(Object* self, ClientData* d, const Grid& g, LayoutNumber* row_spacing,
                    LayoutNumber* column_spacing, bool grid_events, bool* rendered) {
  const Model m = client_model(d);
  Status s = 0;
  for (int32_t k = 1; k <= g.rows && !failed(s); ++k) {
    *row_spacing = size_of(g.cells, gridkey::row_spacing, k);
    for (int32_t l = 1; l <= g.columns && !failed(s); ++l) {
      int32_t depth = 0;
      if (failed(s = client_push_frame(d, 0, &depth))) break;
      *column_spacing = size_of(g.cells, gridkey::column_spacing, l);
      CellRecord* c = client_grid_cell(g.cells, k, l);
      if (c && c->value.type == cellkind::reference && c->value.v.ptr) {
        ModelRef child = c->value.v.ptr;
        *rendered = true;
        ModelRef constraint = m.ref(kVisual, kConstraint, child);
        const int32_t rs = constraint ? std::max(1, m.i32(kConstraintProxy, kRowSpan, constraint)) : 1;
        const int32_t cs = constraint ? std::max(1, m.i32(kConstraintProxy, kColumnSpan, constraint)) : 1;
        // A grid of one column sends no region events; its children are simply rendered one after
        // another.
        if (grid_events)
          s = send(d->adapter.output_manager, sel::region, item_i32(attr::layout_row, k), item_i32(attr::column, l),
                   item_i32(attr::row_span, rs), item_i32(attr::column_span, cs),
                   item_ptr(attr::row_gutter, row_spacing), item_ptr(attr::column_gutter, column_spacing));
        if (!failed(s))
          s = client_render_element(self, d, child, first_upper(m, kHorizontalText, constraint),
                                    first_upper(m, kVerticalText, constraint), first_upper(m, kFill, constraint));
        // Dropped even when the region or the element failed, since the loops end after this cell
        // and would not come back to it.
        m.drop_global(child);
        // Looked up again instead of using the pointer from before the rendering. Clearing the
        // value tells drop_children that this reference is already gone.
        c = client_grid_cell(g.cells, k, l);
        if (c) c->value = AttributeItem{};
      }
      client_pop_to(d, depth);
    }
  }
  return s;
}
}  // namespace

Status client_render_layout(Object* self, ClientData* d, ModelRef layout, ModelRef children, Object* style,
                            bool* rendered) {
  *rendered = false;
  if (!children) return 0;
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  Grid g{};
  // The client keeps one collection from render to render. It is stored back before the status is
  // checked, so one made just now is kept even if resolving failed.
  g.cells = d->cells;
  s = client_resolve_grid(d, self->pool ? self->pool->owner : nullptr, layout, children, &g);
  d->cells = g.cells;
  // Children placed before a failure still hold global references, which are released on this way
  // out too.
  if (failed(s) || (g.rows == 0 && g.columns == 0)) {
    if (g.cells) drop_children(client_model(d), g.cells, g.last_row, g.last_column);
    client_pop_to(d, depth);
    return s;
  }
  // Widths first, then heights: with 2 columns and 3 rows, indexes 0 and 1 are widths and 2 to 4
  // are heights, so the heights start at `g.columns`. layout_start is given addresses into this
  // vector, which stays in place until after layout_end.
  std::vector<LayoutNumber> sizes(static_cast<size_t>(g.columns + g.rows));
  for (int32_t l = 1; l <= g.columns; ++l) sizes[static_cast<size_t>(l - 1)] = size_of(g.cells, gridkey::column_width, l);
  for (int32_t k = 1; k <= g.rows; ++k)
    sizes[static_cast<size_t>(g.columns + k - 1)] = size_of(g.cells, gridkey::row_height, k);
  LayoutNumber row_spacing = g.row_spacing, column_spacing = g.column_spacing;
  const bool grid_events = g.columns > 1;
  if (grid_events)
    s = send(d->adapter.output_manager, sel::layout_start, item_i32(attr::layout_rows, g.rows),
             item_i32(attr::layout_columns, g.columns), item_ptr(attr::row_gutter, &row_spacing),
             item_ptr(attr::column_gutter, &column_spacing),
             item_ptr(attr::grid_row_heights, sizes.data() + g.columns), item_ptr(attr::grid_column_widths, sizes.data()),
             item_obj(attr::override_style, style), item_i32(attr::layout_origin, 2));
  // If layout_start failed, neither the cells nor layout_end are sent.
  if (!failed(s)) {
    s = render_cells(self, d, g, &row_spacing, &column_spacing, grid_events, rendered);
    // A layout once started is ended, also when a region failed.
    if (grid_events) {
      const Status end = send(d->adapter.output_manager, sel::layout_end);
      // The status of ending the layout counts only when rendering succeeded, so an earlier
      // failure is the one reported.
      if (!failed(s)) s = end;
    }
  }
  // render_cells has emptied the cells it drew; this walk releases those it did not reach.
  drop_children(client_model(d), g.cells, g.last_row, g.last_column);
  client_pop_to(d, depth);
  return s;
}
