// GENDOC.REPORT_VIEW: one page as document events: captions, the box cell,
// the column headings level by level, the row body and the data cells.
#include <string>
#include <vector>

#include "destinations/generic/report/cell_text.h"
#include "destinations/generic/report/heading_build.h"
#include "destinations/generic/report/heading_entries.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/row_heading_pass.h"
#include "host/core/pools.h"
#include "destinations/generic/report/report_view_internal.h"
#include "host/collections/collection_tree.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"

namespace {
constexpr int32_t kCharacter = 20;  // value type of a text cell
constexpr int32_t kNumeric = 5;

// Page steps that need the head ask for it here without testing first; `heading_open` later tells
// whether `head_end` has to be sent.
Status open_heading(ReportViewData* d) { return heading_view_open_heading(d->heads, d->cell.document); }

// Writes one row per text, each a single cell across the whole table: with 2 row heading columns
// and 3 data columns the column span is 5. The same routine serves the captions before and after
// the table.
Status captions(Object* view, ReportViewData* d, const char* const* texts, int32_t count, const StyleRecord* style) {
  // A null array is accepted when the count is zero. A negative count, or texts promised but not
  // given, stops the page before a row is opened.
  if (count < 0 || (count > 0 && !texts)) return report_out_of_range("a caption count");
  Object* doc = d->cell.document;
  for (int32_t i = 0; i < count; ++i) {
    Status s = send(doc, sel::row_start);
    if (!s)
      s = report_cell(view, nullptr, texts[i] ? texts[i] : "", style,
                      {item_i32(attr::value_type, kCharacter), item_i32(attr::cell_row_span, 1),
                       item_i32(attr::cell_col_span, d->heads.row_heading_columns + d->cell.data_columns),
                       byte_attr(attr::text_align, 'C')});
    if (!s) s = send(doc, sel::row_end);
    if (s) return s;
  }
  return 0;
}

// A level's text and raw value (output_class_level), and the format items
// of its cell when the tabulation knows the variable: a numeric one's format
// name by the decimals-code rules (its own name for any other code).
struct LevelCell {
  // Holds either text or a double after the level was formatted; `level_cell` looks at the type
  // that came back to decide which.
  AttributeItem raw = item_of(attr::raw_level_value, ty::text);
  AttributeItem text = item_of(attr::text, ty::text);
  // Stays text for labels, for variables the tabulation does not know and for multilabel formats.
  int32_t type = kCharacter;
  std::string format_name;  // the format items point into this cell: it is not copied
  // Stays empty when the variable is unknown, and `heading_cell` then appends nothing.
  std::vector<AttributeItem> format;
  // Has to be spelled out, since declaring the deleted copy constructor suppresses the implicit
  // default one.
  LevelCell() = default;
  LevelCell(const LevelCell&) = delete;
  LevelCell& operator=(const LevelCell&) = delete;
};
// Fills `c` in two steps: the view answers the raw value and the text, then the tabulation's
// knowledge of the variable adds the format items. Those items point into `c`, so it must stay
// alive and in place until the cell is written.
Status level_cell(Object* view, ReportViewData* d, Object* node, const HeadingRecord& r, LevelCell* c) {
  Status s = send(view, sel::output_class_level, item_obj(attr::positional, node), c->raw, c->text);
  if (failed(s)) return s;
  ReportLevelInfo info;
  // Without variable information the level is still a good cell: its text is set, its type is text
  // and it carries no format items.
  if (!report_level_info(*d, r, &info)) return 0;
  ReportFormatName name{std::string(info.format), info.decimals};
  // A multilabel format leaves the cell typed as text and keeps the format name and decimals as
  // the tabulation gave them, whatever the variable's own type is.
  if (!info.multilabel) {
    c->type = info.type;
    if (info.type != kCharacter) report_coded_format_name(info.decimals, &name);
  }
  // The name moves into the cell before `item_text` takes a pointer to it; the local `name` is
  // gone when this method returns.
  c->format_name = std::move(name.name);
  const bool text_value = c->raw.type == ty::text;
  // A text value is passed by its own pointer with its counted length. A number is passed as the
  // address of the double inside `c->raw`, with length 8.
  c->format = {item_i32(attr::format_width, info.width), item_i32(attr::decimals_code, name.decimals),
               item_text(attr::format_name_text, c->format_name),
               item_ptr(attr::raw_value, text_value ? const_cast<char*>(c->raw.p.text) : static_cast<void*>(&c->raw.v.d)),
               item_i32(attr::raw_length, text_value ? int32_t{c->raw.v.counted.len} : 8)};
  return 0;
}

// A heading cell of a label or a level, in the column or the row headings.
Status heading_cell(Object* view, ReportViewData* d, Object* node, const HeadingRecord& r, bool column) {
  // A label leaves this untouched, so its cell is typed as text and has no format items.
  LevelCell level;
  if (r.kind == heading_kind::class_level) {
    if (Status s = level_cell(view, d, node, r, &level)) return s;
  }
  // The filler test comes first because fillers are records of kind label that `add_fillers` gives
  // no label handle. Their single blank is trimmed to an empty text below.
  const std::string_view text = r.level_index == kRowFillerLevel ? std::string_view(" ")
                                 : r.kind == heading_kind::label  ? report_label_text(*d, r.label)
                                                                  : level.text.text_view();
  // The text is copied because trailing blanks are cut from it, while the view points at storage
  // owned elsewhere. An all-blank text becomes an empty cell.
  std::string trimmed(text);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  std::vector<AttributeItem> a = {item_i32(attr::value_type, level.type), item_i32(attr::heading_cell, 1)};
  if (column) {
    // In the column headings depth runs down the rows and breadth across the columns: a record
    // with `depth_span` 1 and `breadth` 3 takes 2 rows and 3 columns.
    a.push_back(item_i32(attr::cell_row_span, r.depth_span + 1));
    a.push_back(item_i32(attr::cell_col_span, static_cast<int32_t>(r.breadth)));
    a.push_back(byte_attr(attr::text_align, 'C'));
  } else {
    // In the row headings the axes swap: breadth counts rows and depth counts columns, so
    // `breadth` 3 with `depth_span` 0 takes 3 rows and 1 column.
    a.push_back(item_i32(attr::cell_row_span, static_cast<int32_t>(r.breadth)));
    a.push_back(item_i32(attr::cell_col_span, r.depth_span + 1));
    a.push_back(byte_attr(attr::text_align, 'L'));
    a.push_back(byte_attr(attr::vertical_align, 'T'));
  }
  // The format items still point into `level`, which lives until `report_cell` has returned.
  a.insert(a.end(), level.format.begin(), level.format.end());
  return report_cell(view, node, trimmed, r.style, std::move(a));
}

// The column headings, level by level (the walk shared with the report-model
// table view). A blank label that spans nothing has no cell: its children take
// its place, and the headings registered on it are told as if it had been
// written.
Status column_headings(Object* view, ReportViewData* d, bool row_open) {
  // The walk gets three callbacks: one opens a heading row, one writes a cell and one handles a
  // heading that has no cell. `row_open` tells it that the box cell's row is already started, so
  // that the first heading level can join that row.
  ColumnHeadingWalk walk{d->cell.document, d->heads.column_heading_rows,
                         [d] {
                           // The head has to be open before a row is started in it.
                           Status s = open_heading(d);
                           return s ? s : send(d->cell.document, sel::row_start);
                         },
                         [view, d](Object* node, const HeadingRecord& r) -> Status {
                           // A blank label's row span is `depth_span` itself, without the extra
                           // one that `heading_cell` adds: at `depth_span` 2 the blank takes 2
                           // rows, a labelled heading 3.
                           if (r.kind == heading_kind::label && r.placeholder)
                             return report_cell(view, node, "", r.style,
                                                {item_i32(attr::value_type, kCharacter), item_i32(attr::heading_cell, 1),
                                                 item_i32(attr::cell_row_span, r.depth_span),
                                                 item_i32(attr::cell_col_span, static_cast<int32_t>(r.breadth)),
                                                 byte_attr(attr::text_align, 'C')});
                           return heading_cell(view, d, node, r, true);
                         },
                         [view](Object* node, const HeadingRecord& r) {
                           return report_notify_registered(view, node, r.style);
                         }};
  return report_column_headings(walk, d->heads.column_root, row_open);
}

// The heading whose style a cell merges with, by the cell's style source.
const StyleRecord* heading_style(const ReportViewData* d, const CrossingCell& cell, int32_t column) {
  // Each source relies on state set earlier for the page: `report_out_page` sets the caption
  // style, `report_row_dim` the current row and `column_heading_array` the column headings. A null
  // answer means there is nothing to merge, and the cell keeps its own style.
  switch (cell.style_source) {
    case style_source::caption: return d->caption_style;
    case style_source::row_heading: {
      const HeadingRecord* r = d->current_row ? report_node_record(d->current_row) : nullptr;
      return r ? r->style : nullptr;
    }
    case style_source::column_heading: {
      const HeadingRecord* r = d->column_headings ? d->column_headings[column] : nullptr;
      return r ? r->style : nullptr;
    }
    default: return nullptr;
  }
}

// A copy of the style for this page, kept to be deleted when the page ends.
Status duplicate_style(Object* view, Object* style, Pool* pool, Object** copy) {
  // The new object comes back in the `out` item and is made in the pool passed along, here the
  // page pool.
  AttributeItem out = item_obj_out(attr::positional);
  if (Status s = send(style, sel::duplicate, out, item_ptr(attr::copy_pool, pool)); failed(s)) return s;
  *copy = out.v.obj;
  // A call that succeeds but answers no object is turned into an error. A real copy is registered
  // at once, so that an error in a later step does not lose track of it.
  return *copy ? report_keep_duplicate(view, *copy) : st::bad_item;
}

// A cell that takes a heading's style: the heading's name, and the cell's
// own style object (duplicated) with the heading's duplicate merged into it.
Status merged_style(Object* view, ReportViewData* d, const StyleRecord& cell_style, const StyleRecord& heading,
                    const StyleRecord** out) {
  // The merged record comes from the page pool, so it must not be kept beyond the page.
  Pool* pool = d->cell.page_pool;
  auto* merged = static_cast<StyleRecord*>(pool_alloc(pool, sizeof(StyleRecord)));
  if (!merged) return st::out_of_memory;
  *merged = heading;
  // The flags are the cell's, not the heading's, and `from_heading` is taken out because the merge
  // it asks for is done here.
  merged->flags = static_cast<uint8_t>(cell_style.flags & ~style_flag::from_heading);
  // The copied record still points at the heading's own style object. Clearing it keeps the page's
  // record from sharing that object; a duplicate takes its place below.
  merged->style = nullptr;
  Object* from_heading = nullptr;
  Object* own = nullptr;
  if (heading.style) {
    if (Status s = duplicate_style(view, heading.style, pool, &from_heading); failed(s)) return s;
  }
  if (cell_style.style) {
    if (Status s = duplicate_style(view, cell_style.style, pool, &own); failed(s)) return s;
    if (from_heading) {
      // The merge goes into the cell's duplicate, so neither the cell's nor the heading's original
      // style object is changed for other cells.
      Status s = send(own, sel::merge, item_i32(attr::merge_mode, 1), item_obj(attr::positional, from_heading));
      if (failed(s)) return s;
    }
  }
  // With both objects present this is the cell's duplicate after the merge; with one present it is
  // that one's duplicate; with neither it stays null.
  merged->style = own ? own : from_heading;
  *out = merged;
  return 0;
}
}  // namespace

// Writes one cell per data column by running the sparse list of pending values against
// `cell_counter`, which counts the page's cells from 0. A place without a pending value is still
// written, as a missing value, so the columns stay aligned. `row_span` 0 means that no row span is
// sent.
Status report_data_row(Object* view, ReportViewData* d, int32_t row_span) {
  const ReportCellViewState& c = d->cell;
  for (int32_t column = 0; column < c.data_columns; ++column) {
    double value = host_missing_value('.');
    int32_t row = d->heads.data_row_counter, col = column;
    // A pending value is taken once the counter has reached its position. With the next position
    // at 6 and the counter at 5, this cell is written as missing and the following one takes the
    // value.
    if (c.pending_index < c.pending_count && c.pending[c.pending_index].position <= d->heads.cell_counter) {
      // Value, row and column are read from the entry before `next_cell` is sent. This loop does
      // not step `pending_index` itself.
      const ReportPendingValue& p = c.pending[c.pending_index];
      value = p.value;
      if (c.data_columns > 0) {
        // Positions run row by row: with 4 data columns, position 6 is row 1, column 2.
        row = p.position / c.data_columns;
        col = p.position % c.data_columns;
      }
      if (Status s = send(view, sel::next_cell); failed(s)) return s;
    }
    // Row and column index the maps below, so they are checked first. Without a row dimension the
    // row map is not read, and the row needs no check.
    if (col < 0 || col >= c.data_columns || (c.has_row && (row < 0 || row >= c.data_rows)))
      return report_out_of_range("a pending value's position");
    // The maps turn page rows and columns into crossings of the whole table. A row crossing of 2
    // with 5 column crossings and a column crossing of 3 gives cell 13. The product is taken in 64
    // bits so that it cannot overflow before the range check.
    const int64_t cell_index = int64_t{c.has_row ? c.row_map[row] : 0} * c.columns.count + c.column_map[col];
    if (cell_index < 0 || cell_index >= c.cell_count) return report_out_of_range("a data cell's crossing");
    const CrossingCell& cell = c.cells[cell_index];
    const bool missing = host_missing_char(value) != 0;
    const StyleRecord* style = &cell.style;
    if (missing && style == c.styles.data && c.options.missing_style) style = c.options.missing_style;
    Status s = 0;
    // The plain data style and the missing style are used as they are, even if flagged. Other
    // flagged styles are merged, unless no heading style is found.
    if ((style->flags & style_flag::from_heading) && style != c.styles.data && style != c.options.missing_style) {
      if (const StyleRecord* heading = heading_style(d, cell, col); heading)
        if ((s = merged_style(view, d, *style, *heading, &style))) return s;
    }
    AttributeItem text = item_of(attr::positional, ty::text);
    // The view formats the value through a message that gets the style already chosen above, so
    // missing and merged styles are settled before this point.
    s = send(view, sel::format_data_value, item_double(attr::positional, value),
             item_ptr(attr::positional, const_cast<CrossingCell*>(&cell)),
             item_ptr(attr::positional, const_cast<StyleRecord*>(style)), text);
    if (failed(s)) return s;
    ReportFormatName name;
    if ((s = report_format_name(host_current_context(), cell.format, &name))) return s;
    std::vector<AttributeItem> a;
    if (row_span > 0) a.push_back(item_i32(attr::cell_row_span, row_span));
    // `raw_value` and the format name point at locals of this pass of the loop, which is why the
    // cell is written before the pass ends.
    a.insert(a.end(), {byte_attr(attr::text_align, 'R'), byte_attr(attr::vertical_align, 'B'),
                       item_i32(attr::value_type, kNumeric), item_ptr(attr::raw_value, &value), item_i32(attr::raw_length, 8),
                       item_i32(attr::format_width, cell.format.width), item_i32(attr::decimals_code, name.decimals),
                       item_text(attr::format_name_text, name.name)});
    if ((s = report_cell(view, nullptr, text.text_view(), style, std::move(a)))) return s;
    // Counts missing cells as well; otherwise the counter would fall behind the positions of the
    // pending values.
    ++d->heads.cell_counter;
  }
  // `report_row_dim` reads this after the row: 2 tells it that the next closing leaf is already
  // covered by these cells.
  d->heads.last_row_span = row_span > 0 ? row_span : 1;
  return 0;
}

// Groups get no cell, blank labels get one under the conditions below, and other headings go
// through `heading_cell`. `wrote` is what `report_row_dim` needs to decide whether a leaf took a
// place in its row.
Status report_row_header(Object* view, ReportViewData* d, Object* node, bool* wrote) {
  *wrote = false;
  const HeadingRecord* r = report_node_record(node);
  if (!r) return report_out_of_range("a heading node without its record");
  if (r->kind == heading_kind::group) return 0;
  if (r->kind == heading_kind::label && r->placeholder) {
    const bool class_with_levels = heading_is_class_label(*r);
    const ReportTableOptions& o = d->cell.options;
    // A blank label that is not spanning and whose level index is not 0 needs another reason for a
    // cell. For a class variable that is a depth of at least 1 with `row_layout` 0 or more, so at
    // layout -1 it gets none. For other labels a depth of at least 1 or `keep_blank_labels` is
    // enough.
    if (!((r->flags & heading_flag::spanning) || r->level_index == 0 ||
          (r->depth_span >= 1 && (!class_with_levels || o.row_layout >= 0)) ||
          (!class_with_levels && o.keep_blank_labels)))
      return 0;
    *wrote = true;
    return report_cell(view, node, "", r->style,
                       {item_i32(attr::value_type, kCharacter), item_i32(attr::heading_cell, 1),
                        item_i32(attr::cell_row_span, static_cast<int32_t>(r->breadth)),
                        item_i32(attr::cell_col_span, r->depth_span), byte_attr(attr::text_align, 'C')});
  }
  *wrote = true;
  return heading_cell(view, d, node, *r, false);
}

namespace {
// The level headings above the row's heading, from the top, are told again
// that they were written (a spanning row's data cells come with them).
Status retell_levels(Object* view, ReportViewData* d) {
  // The climb starts at the parent, so the row's own heading is left out, and it stops at the
  // group. The list comes out bottom up and is read backwards to tell the levels from the top.
  std::vector<Object*> above;
  for (Object* a = d->current_row ? tree_data(d->current_row)->parent : nullptr; a; a = tree_data(a)->parent) {
    const HeadingRecord* r = report_node_record(a);
    if (!r || r->kind == heading_kind::group) break;
    above.push_back(a);
  }
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    const HeadingRecord* r = report_node_record(*it);
    if (r->kind != heading_kind::class_level) continue;
    // The text that comes back is not used: the level is output and its registered headings are
    // told, but no cell is written.
    AttributeItem formatted = item_of(attr::text, ty::text);
    if (Status s = send(view, sel::output_class_level, item_obj(attr::positional, *it), formatted); failed(s)) return s;
    if (Status s = report_notify_registered(view, *it, r->style); failed(s)) return s;
  }
  return 0;
}

}  // namespace

// The row headings and data rows, walking the row tree depth first. A leaf
// that takes a row place closes its row with the data cells; after a
// spanning class-variable row, whose data cells span two rows, the next
// closing leaf gets only its row end.
Status report_row_dim(Object* view, ReportViewData* d) {
  Object* doc = d->cell.document;
  const ReportTableOptions& o = d->cell.options;
  Status s = 0;
  // The head must end before the body starts. The flag is cleared so that the head is not ended a
  // second time.
  if (d->heads.heading_open && (s = send(doc, sel::head_end))) return s;
  d->heads.heading_open = 0;
  // The first row is started before the walk, so headings met on the way down to the first leaf
  // already have a row to go into.
  if ((s = send(doc, sel::body_start)) || (s = send(doc, sel::row_start))) return s;
  TreePreorder walk(d->heads.row_root);
  bool row_open = true;
  bool spanning = false;  // a spanning row waits for its data cells
  d->heads.last_row_span = 1;
  while (Object* node = walk.next()) {
    const bool leaf = tree_data(node)->first_child == nullptr;
    const HeadingRecord* r = report_node_record(node);
    if (!r) return report_out_of_range("a heading node without its record");
    // The view answers into this item whether a heading cell was written; it starts at 0 for
    // headings that write none.
    AttributeItem wrote_item = item_i32(attr::header_written, 0);
    if ((s = send(view, sel::format_row_header, item_obj(attr::positional, node), wrote_item))) return s;
    const bool wrote = wrote_item.v.i32 != 0;
    // A class variable's own row, written above its first level (or completed
    // by a filler), waits for the data cells of the next closing leaf.
    if (o.row_layout < 0 && wrote && heading_is_class_label(*r)) spanning = true;
    // Inner nodes only add their heading cell to the open row. The rest of the loop is for leaves
    // that end a row.
    if (!leaf || r->kind == heading_kind::group ||
        !report_leaf_closes_row(o.row_layout, o.keep_blank_labels != 0, *r, wrote))
      continue;
    // The previous data cells span two rows and already cover this one. For example, a spanning
    // label's row ends with cells of span 2, and the first level's row below it then gets its
    // heading and its row end.
    if (d->heads.last_row_span == 2) {
      d->heads.last_row_span = 1;
    } else {
      const int32_t row = d->heads.data_row_counter;
      if (row >= d->cell.data_rows) return report_out_of_range("the data rows of the row headings");
      // Set before the data row is written, because `heading_style` and `retell_levels` start from
      // it.
      d->current_row = d->row_headings ? d->row_headings[row] : nullptr;
      if (spanning) {
        if ((s = retell_levels(view, d)) ||
            (s = send(view, sel::format_data_row, item_i32(attr::cell_row_span, 2))))
          return s;
        spanning = false;
      } else if ((s = send(view, sel::format_data_row))) {
        return s;
      }
      // Counts rows of data cells, not table rows: a pair of rows covered by one spanning set of
      // cells advances it once.
      ++d->heads.data_row_counter;
    }
    if ((s = send(doc, sel::row_end))) return s;
    row_open = false;
    // The next row opens when this leaf took a place in the row headings.
    if (walk.more() && (wrote || d->heads.last_row_span == 2 || (!o.keep_blank_labels && !heading_is_class_label(*r)))) {
      if ((s = send(doc, sel::row_start))) return s;
      row_open = true;
    }
  }
  // A row can still be open here, for instance when the tree is empty and the row started before
  // the walk was never closed.
  if (row_open) s = send(doc, sel::row_end);
  return s;
}

namespace {
// Each data column's heading, for cells that take a column heading's style:
// the nearest heading at or above each leaf of the column tree, in order.
Status column_heading_array(ReportViewData* d) {
  // No array means that no cell of this page looks up a column heading's style.
  if (!d->column_headings) return 0;
  int32_t column = 0;
  TreePreorder walk(d->heads.column_root);
  while (Object* node = walk.next()) {
    if (tree_data(node)->first_child) continue;
    if (tree_data(node)->parent == d->heads.column_root) continue;  // a crossing without cells on this page
    // Checked before the write below, since the array is indexed by data column.
    if (column >= d->cell.data_columns) return report_out_of_range("the data columns of the column headings");
    const HeadingRecord* heading = nullptr;
    // The climb begins at the leaf itself. If it meets nothing but groups, null is stored and
    // cells in that column keep their own style.
    for (Object* a = node; a && !heading; a = tree_data(a)->parent) {
      const HeadingRecord* r = report_node_record(a);
      if (r && r->kind != heading_kind::group) heading = r;
    }
    d->column_headings[column++] = heading;
  }
  return 0;
}
}  // namespace

Status report_out_page(Object* view, ReportViewData* d) {
  ReportCellViewState& c = d->cell;
  Object* doc = c.document;
  // The counters restart with each page, since pending positions and data rows are numbered within
  // the page.
  d->heads.cell_counter = 0;
  d->heads.data_row_counter = 0;
  d->heads.heading_open = 0;
  d->association_open = 0;
  d->caption_style = c.styles.before_caption;
  Status s = 0;
  std::string heading;
  if (c.has_page) {
    AttributeItem text = item_of(attr::positional, ty::text);
    AttributeItem style = item_ptr(attr::positional, nullptr);
    if ((s = send(view, sel::format_page_header, text, style))) return s;
    // The text is copied because later items and the box cell use the heading after `text` has
    // gone out of scope.
    heading.assign(text.text_view());
    // A page heading without a style leaves the default caption style in force.
    if (style.v.ptr) d->caption_style = static_cast<const StyleRecord*>(style.v.ptr);
    if ((s = send(c.adapter, sel::add_object, item_i32(attr::link_only, 1), item_text(attr::cell_text, heading))))
      return s;
  }
  AttributeItem opened = item_i32(attr::positional, 0);
  std::vector<AttributeItem> pre = {opened,
                                    item_i32(attr::positional, c.options.heading_in_box),
                                    item_text(attr::positional, heading),
                                    item_ptr(attr::positional, const_cast<StyleRecord*>(c.styles.after_caption)),
                                    item_ptr(attr::positional, const_cast<StyleRecord*>(c.options.table_style)),
                                    item_i32(attr::positional, c.options.continuation)};
  if ((s = send(view, sel::pre_table, pre))) return s;
  // The answer is read from `pre[0]` because the vector holds a copy of `opened`. It tells whether
  // `pre_table` has already opened the head.
  d->heads.heading_open = pre[0].v.i32 != 0;
  // Tested here because `captions` does not open the head itself, and without captions it need not
  // be open yet.
  if (c.options.captions_before_count > 0 && (s = open_heading(d))) return s;
  if ((s = captions(view, d, c.options.captions_before, c.options.captions_before_count, c.styles.header))) return s;
  bool row_open = false;
  if (c.has_row) {
    // An explicit box text wins over the page heading, which is used when `heading_in_box` asks
    // for it. Otherwise the box is empty but is still written.
    const std::string box = c.options.box_text ? c.options.box_text : c.options.heading_in_box ? heading : "";
    // The corner exists when there are both row heading columns and column heading rows. Its row
    // is left open so that the first level of column headings continues it.
    if (d->heads.row_heading_columns >= 1 && d->heads.column_heading_rows >= 1) {
      if ((s = open_heading(d)) || (s = send(doc, sel::row_start))) return s;
      s = report_cell(view, nullptr, box, c.options.box_style,
                      {byte_attr(attr::text_align, 'C'), byte_attr(attr::vertical_align, 'C'),
                       item_i32(attr::value_type, kCharacter), item_i32(attr::heading_cell, 1),
                       item_i32(attr::cell_col_span, d->heads.row_heading_columns),
                       item_i32(attr::cell_row_span, d->heads.column_heading_rows)});
      if (s) return s;
      row_open = true;
    }
  }
  // The column heading array is filled before any data cell is written, because the cells look up
  // their styles in it.
  if ((s = column_heading_array(d)) || (s = column_headings(view, d, row_open))) return s;
  if (c.has_row) {
    if ((s = open_heading(d)) || (s = send(view, sel::format_row_dim))) return s;
  } else {
    // Without a row dimension `report_row_dim` does not run, so the head is closed and the body
    // opened here, for a single row of data cells.
    if (d->heads.heading_open && (s = send(doc, sel::head_end))) return s;
    if ((s = send(doc, sel::body_start)) || (s = send(doc, sel::row_start)) ||
        (s = report_data_row(view, d, 0)) || (s = send(doc, sel::row_end)))
      return s;
  }
  // These captions are sent before `body_end`, so their rows belong to the table body.
  if ((s = captions(view, d, c.options.captions_after, c.options.captions_after_count, c.styles.footer))) return s;
  if ((s = send(doc, sel::body_end)) || (s = send(doc, sel::table_end))) return s;
  if (d->association_open && (s = send(doc, sel::association_end))) return s;
  // Closes the object that was added with the page heading at the start of the page.
  if (c.has_page) s = send(c.adapter, sel::end_object);
  return s;
}

Status report_page_heading_of(ReportViewData* d, std::string* heading, const StyleRecord** style,
                              const CrossingTerm** statistic) {
  const ReportCellViewState& c = d->cell;
  *style = nullptr;
  *statistic = nullptr;
  heading->clear();
  if (!c.page_crossing) return 0;
  const Crossing& p = *c.page_crossing;
  if (p.term_count < 0 || (p.term_count > 0 && !p.elements)) return report_out_of_range("the page crossing");
  std::vector<PageHeadingTerm> terms;
  // The loop runs to `term_count` inclusive: a count of 2 reads elements 0, 1 and 2.
  for (int32_t i = 0; i <= p.term_count; ++i) {
    const CrossingTerm* e = p.elements[i];
    if (!e) return report_out_of_range("the page crossing");
    PageHeadingTerm t;
    t.type = e->type;
    t.label = report_label_text(*d, e->label);
    // Level indexes start at 1, and 0 means that the variable has no level here. Level 3 reads
    // `levels[2]`, after the check against `level_count`.
    const int16_t level = e->variable ? e->variable->level_index : 0;
    if (e->type == term_type::class_variable && level > 0) {
      if (level > c.level_count || !c.levels) return report_out_of_range("a page term's level index");
      HeadingRecord r{};
      r.level_index = level;
      r.label = c.levels[level - 1];
      t.has_level = true;
      t.level_text = report_level_text(*d, r);
    }
    // The first term with a label style sets the heading's style, while for the statistic the last
    // one found stays.
    if (!*style && e->label_style && e->type < term_type::first_skipped) *style = e->label_style;
    if (e->type == term_type::statistic) *statistic = e;
    terms.push_back(t);
  }
  *heading = report_page_heading(terms);
  return 0;
}
