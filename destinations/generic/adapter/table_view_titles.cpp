// GENDOC.TABLE_VIEW headings: the column descriptions, the title grid of
// column headings and spanning texts (built, holes filled, printed as head or
// foot rows), and the two direct forms without a grid.
#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "destinations/generic/adapter/table_view_internal.h"
#include "yol/include/table_view_records.h"
#include "yol/include/template_element.h"

#include "host/core/narrowing.h"

namespace {

// Sends a table's column descriptions and its heading and spanning-text rows to the output
// document as messages. The grid form stacks rows of `TitleCell` with index 0 at the bottom:
// column headings go in first, spanning texts take free cells or new rows above, empty cells over
// a text are filled or marked, and `Printer` walks the rows from the top down. `tv_stack_titles`
// runs these steps in that order through messages to the view itself, sharing one grid on its
// stack. `tv_span_text` and `tv_column_titles` skip the grid and send cells straight from the
// table's lists.
GenTableViewData* data(Object* self) { return gen_table_view_data(self); }

// The grid travels as a raw pointer in the first item. The result is null when the message has no
// items, which the callers answer with `st::bad_item`.
TitleGrid* grid_item(Items in) { return in.empty() ? nullptr : static_cast<TitleGrid*>(in[0].v.ptr); }

bool is_number_type(int32_t type) { return type >= 2 && type <= 5; }

// ---- column descriptions ----

Status colspec(Object* document, GenTable* t, GenColumn* c) {
  // Columns stacked under `c` share its place in the table, so one description has to cover them
  // all. Widths of 8 and 12 in a stack give `width` 12, and a second width of 20 on either raises
  // the maximum length sent to 20.
  int32_t width = 0, widest = 0, break_level = 0;
  for (GenColumn* v = c; v; v = v->stack_next) {
    width = std::max({width, v->col_width, v->column_width});
    widest = std::max(widest, v->column_width_second);
    break_level = std::max(break_level, v->break_level);
  }
  // The table-wide flag has the same effect as `keep_centred` on each column: a centred numeric
  // column stays centred.
  const bool table_keeps = flag_bit(t->table_flags, tablebit::justify_all);
  // This changes the column itself, not just the item sent. `heading` falls back on
  // `c->justification`, so a heading printed after the column descriptions is right-aligned with
  // its numbers.
  if (is_number_type(c->value_type) && c->justification == 'C' && !c->keep_centred && !table_keeps)
    c->justification = 'R';
  AttributeItem spec[] = {item_i32(attr::positional, width),
                          tview::byte_item(attr::positional, c->justification),
                          item_i32(attr::positional, c->value_type),
                          item_i32(attr::fmt_max_length, std::max(width, widest)),
                          item_i32(attr::break_level, break_level),
                          item_obj(attr::template_name, c->column_template),
                          item_ptr(attr::view_record, c->source),
                          item_obj(attr::column_kept_object, c->column_kept_object)};
  return send(document, sel::colspec, std::span(spec));
}

// ---- building the grid ----

TitleCell cell(const void* owner, int32_t owner_kind, int32_t kind) { return {owner, owner_kind, kind, 1}; }

// Replaces whatever the row held with `width` empty cells, then gives the span's columns to it.
// Span columns count from 1 and cells from 0, so a span over 2 to 3 in a width of 4 owns cells 1
// and 2.
void fill_row(TitleRow& row, const GenSpan* span, int32_t width) {
  row.assign(static_cast<size_t>(width), cell(nullptr, 0, titlecell::empty));
  for (int32_t p = span->first; p <= span->last && p <= width; ++p)
    row[static_cast<size_t>(p - 1)] = cell(span, titlecell::spanning, titlecell::spanning);
}

// Indexes the row without a bounds check, so the span must already lie within the row's width, as
// `place_span` makes sure before calling.
bool range_free(const TitleRow& row, const GenSpan* span) {
  for (int32_t p = span->first; p <= span->last; ++p)
    if (row[static_cast<size_t>(p - 1)].owner) return false;
  return true;
}

// A spanning text sinks as low as it can without crossing a cell that is
// occupied at its first column; each later one lies above the earlier ones.
void place_span(TitleGrid& g, const GenSpan* span, int32_t width) {
  // The cell indexes below are computed from these bounds without further checks, so a span
  // outside 1 to `width` has to be dropped here.
  if (span->first < 1 || span->last < span->first || span->last > width) return;  // not among the visible columns
  int32_t candidate = 0;
  // The walk goes from the top row down. With four headings in row 1, a span over 1-2 opens row 2;
  // a span over 3-4 then finds its columns free in row 2 and joins it; a span over 1-4 is stopped
  // at row 2 and opens row 3.
  for (auto r = size32(g.rows.size()); r >= 1; --r) {
    TitleRow& row = g.rows[static_cast<size_t>(r - 1)];
    // A row shorter than the grid's width has not been laid out yet, such as the single empty row
    // that `tv_stack_titles` starts with for footers. It is filled in place, so no blank row is
    // left beneath the first span.
    if (size32(row.size()) < width) {
      if (!candidate) {
        fill_row(row, span, width);
        return;
      }
      // A fitting row was already found higher up, so the span goes there and the short row stays
      // as it is.
      break;
    }
    // Only the first column blocks the descent. A row that is free there but taken further right
    // is passed over, and the search goes on below it.
    if (row[static_cast<size_t>(span->first - 1)].owner) break;
    // Each lower fit replaces the one before, so the lowest reachable row wins.
    if (range_free(row, span)) candidate = r;
  }
  if (candidate) {
    TitleRow& row = g.rows[static_cast<size_t>(candidate - 1)];
    for (int32_t p = span->first; p <= span->last; ++p)
      row[static_cast<size_t>(p - 1)] = cell(span, titlecell::spanning, titlecell::spanning);
    return;
  }
  // No existing row could take the span, so it gets a new one on top of the grid.
  g.rows.emplace_back();
  fill_row(g.rows.back(), span, width);
}

// ---- printing the grid ----

struct Printer {
  // Receives each start, cell and end message; the printer itself holds no output.
  Object* document;
  GenTable* table;
  Object* view;
  // 1 prints head rows. Any other value opens and closes the foot section.
  int32_t part;
  // Set by the first row opened. `print` sends the section's end only when this is set, so a grid
  // without output leaves no empty head or foot behind.
  bool section_started = false;
  // The owner of the cell handled last, null after a hole. It is kept from one row to the next.
  const void* previous = nullptr;
  std::set<const void*> printed;  // an owner is printed once, in its top cell
  bool row_open = false;
  int32_t run = 0;       // empty cells waiting
  int32_t run_span = 0;  // their row span

  // Runs on the first row that has something to show, not when printing starts, so the section
  // start directly precedes its first row.
  Status open_section() {
    if (section_started) return 0;
    section_started = true;
    return send(document, part == 1 ? sel::head_start : sel::foot_start);
  }
  // Does nothing while a row is open, so callers may ask for a row before each cell. A negative
  // kind leaves the row-kind attribute out.
  Status open_row(int32_t row_kind) {
    if (row_open) return 0;
    Status s = open_section();
    if (failed(s)) return s;
    row_open = true;
    return row_kind < 0 ? send(document, sel::row_start)
                         : send(document, sel::row_start, item_i32(attr::row_kind, row_kind));
  }
  // Sends the waiting empty cells as one filler cell: three neighbours become a single cell with
  // column span 3. It has to run before the next real cell, or that cell would land too far left.
  Status flush_run() {
    if (run == 0) return 0;
    Status s = open_row(-1);
    if (failed(s)) return s;
    s = send(document, sel::format_cell, item_obj(attr::style, tview::header_empty_style(table)),
             item_i32(attr::cell_col_span, run), item_i32(attr::cell_row_span, run_span),
             item_i32(attr::filler_cell, 1), item_i32(attr::heading_cell, 1));
    // Cleared even when the send failed; the caller stops on the status.
    run = 0;
    return s;
  }
  // 2275: 1 for a header row spanning the whole table, 2 for such a footer row.
  int32_t row_kind(const TitleCell& x) const {
    // A column heading owns the cell, so the owner must not be read as a `GenSpan`.
    if (x.owner_kind != titlecell::spanning) return 0;
    const auto* span = static_cast<const GenSpan*>(x.owner);
    if (span->first != 1 || span->last != table->visible_count) return 0;
    if (part == 1 && (span->caption_bits & spancaption::header_row)) return 1;
    if (part == 2 && (span->caption_bits & spancaption::footer_row)) return 2;
    return 0;
  }
  // Builds a column's heading cell. Attributes set on the template or the heading win over those
  // of the column, and fixed defaults come last.
  Status heading(const GenColumn* c, int32_t row_span) {
    const tview::TemplateTexts tt = tview::template_texts(c->header_template);
    std::vector<AttributeItem> items = {item_text(attr::into_set, c->header),
                                        item_obj(attr::style, c->header_style),
                                        tview::style_object_item(c->header_object, c->header_flag),
                                        item_i32(attr::cell_row_span, row_span),
                                        item_i32(attr::header_split, c->header_split_suppressed ? 0 : c->header_split),
                                        item_i32(attr::keep_blanks, c->header_as_is ? -1 : 0)};
    // The heading's own justification comes first, then the column's, then centred. A
    // justification with a recorded source goes out as `text_align`, one without as
    // `horizontal_justify`.
    if (c->header_justification)
      items.push_back(tview::byte_item(c->header_justification_source ? attr::text_align : attr::horizontal_justify,
                                       c->header_justification));
    else if (c->justification)
      items.push_back(
          tview::byte_item(c->justification_source ? attr::text_align : attr::horizontal_justify, c->justification));
    else
      items.push_back(tview::byte_item(attr::text_align, 'C'));
    // The template's vertical setting and the default travel under different attributes, so the
    // receiver can tell an explicit choice from the bottom default.
    items.push_back(tt.vertical ? tview::byte_item(attr::vertical_justify, tt.vertical)
                                : tview::byte_item(attr::vertical_align, 'B'));
    items.push_back(item_i32(attr::heading_cell, 1));
    tview::CellTexts texts;
    // Each of the four texts is chosen separately: a template that sets just one of them leaves
    // the column's own texts in the other three places.
    for (size_t i = 0; i < 4; ++i) texts[i] = tview::handle_text(table->strings, tt.texts[i] ? tt.texts[i] : c->texts[i]);
    tview::push_texts(items, texts);
    return send(document, sel::format_cell, std::span(items));
  }
  // Unlike a heading, a spanning cell gives its first and last column, and its texts come from the
  // template alone, with no column to fall back on.
  Status spanning(const GenSpan* span, int32_t row_span) {
    const tview::TemplateTexts tt = tview::template_texts(span->templ);
    std::vector<AttributeItem> items = {item_text(attr::into_set, span->text),
                                        item_obj(attr::style, span->style),
                                        tview::style_object_item(span->object, span->object_flag),
                                        item_i32(attr::header_split, span->header_split_suppressed ? 0 : span->header_split),
                                        item_i32(attr::first_span_column, span->first),
                                        item_i32(attr::last_span_column, span->last),
                                        item_i32(attr::cell_row_span, row_span),
                                        item_i32(attr::keep_blanks, span->as_is ? -1 : 0),
                                        tt.vertical ? tview::byte_item(attr::vertical_justify, tt.vertical)
                                                    : tview::byte_item(attr::vertical_align, 'B'),
                                        span->justification
                                            ? tview::byte_item(attr::horizontal_justify, span->justification)
                                            : tview::byte_item(attr::text_align, 'c'),
                                        item_i32(attr::filler_cell, 1),
                                        item_i32(attr::heading_cell, 1)};
    tview::CellTexts texts;
    for (size_t i = 0; i < 4; ++i) texts[i] = tview::handle_text(table->strings, tt.texts[i]);
    tview::push_texts(items, texts);
    return send(document, sel::format_cell, std::span(items));
  }
  // A marked hole takes the style of the first heading or spanning text below it.
  Status hole(const TitleGrid& g, size_t row_index, size_t p) {
    // Row 0 is the bottom, so counting the index down moves towards the column headings. Rows that
    // are empty or too short to have this column are skipped.
    for (size_t r = row_index; r-- > 0;) {
      const TitleRow& below = g.rows[r];
      if (below.empty() || p >= below.size()) continue;
      const TitleCell& x = below[p];
      if (!x.owner) continue;
      Object* style = nullptr;
      // A heading covers one column. A spanning text over 2 to 4 makes the hole 4 - 2 + 1 = 3
      // columns wide.
      int32_t span = 1;
      if (x.owner_kind == titlecell::heading) {
        style = static_cast<const GenColumn*>(x.owner)->header_style;
      } else {
        const auto* s = static_cast<const GenSpan*>(x.owner);
        style = s->style;
        span = s->last - s->first + 1;
      }
      // The nearest text settles it: if it has no style, no lower one is tried and the hole is
      // treated as an ordinary empty cell.
      if (!style) break;
      return send(document, sel::format_cell, item_i32(attr::filler_cell, 1), item_obj(attr::style, style),
                  item_i32(attr::cell_col_span, span), item_i32(attr::edges_given, 0x8000000));
    }
    // The hole joins the run of empty cells, which is sent with the next cell or at the end of the
    // row.
    run_span = run ? run_span : 1;
    ++run;
    return 0;
  }

  // Sends one grid row. Empty cells are only counted until something else follows them, so a row
  // of nothing but empty cells of equal row span never opens and leaves no output.
  Status print_row(const TitleGrid& g, size_t row_index) {
    const TitleRow& row = g.rows[row_index];
    row_open = false;
    run = 0;
    run_span = 0;
    for (size_t p = 0; p < row.size(); ++p) {
      const TitleCell& x = row[p];
      Status s = 0;
      if (!x.owner && x.kind == titlecell::empty) {
        // One filler cell can carry a single row span, so a change of row span ends the run and
        // this cell starts the next one.
        if (run > 0 && x.row_span != run_span) {
          s = flush_run();
          run = 1;
        } else {
          ++run;
        }
        run_span = x.row_span;
        if (failed(s)) return s;
        continue;
      }
      if (row_open && x.kind == titlecell::covered) continue;
      // A covered cell opens the row too, although it prints nothing: the row span from above
      // reaches into this row, so the row must exist in the output.
      if (!row_open) {
        // The row kind is taken from the first cell that isn't empty, before the waiting empty
        // cells are flushed, because flushing would open the row without a kind.
        s = open_row(row_kind(x));
        if (failed(s)) return s;
      }
      if (x.kind == titlecell::covered) continue;
      // A spanning text owns several neighbouring cells, and a lifted text also owns cells in
      // lower rows. Checking the owner lets each text through once. Holes have no owner and are
      // exempt.
      if (x.kind != titlecell::hole && (x.owner == previous || printed.count(x.owner))) continue;
      s = flush_run();
      if (failed(s)) return s;
      if (x.kind == titlecell::hole) {
        s = hole(g, row_index, p);
      } else if (x.owner_kind == titlecell::heading) {
        s = heading(static_cast<const GenColumn*>(x.owner), x.row_span);
      } else {
        const auto* span = static_cast<const GenSpan*>(x.owner);
        s = spanning(span, x.row_span);
        // Moves to the span's last cell, and the loop steps past it. A span over columns 2 to 4
        // starts at p = 1, sets p to 3, and the loop goes on at 4, the fifth column. The maximum
        // keeps p from moving backwards.
        p = static_cast<size_t>(std::max<int32_t>(span->last, static_cast<int32_t>(p + 1))) - 1;
      }
      if (failed(s)) return s;
      previous = x.owner;
      if (x.owner) printed.insert(x.owner);
    }
    if (!row_open) return 0;
    Status s = flush_run();
    if (failed(s)) return s;
    return send(document, sel::row_end);
  }

  // Rows go out from the highest index down, because the grid is built from the bottom up. Empty
  // rows are skipped. A failure returns at once, without sending the section's end.
  Status print(const TitleGrid& g) {
    if (table->visible_count <= 0) return 0;
    for (size_t r = g.rows.size(); r-- > 0;) {
      if (g.rows[r].empty()) continue;
      Status s = print_row(g, r);
      if (failed(s)) return s;
    }
    if (!section_started) return 0;
    return send(document, part == 1 ? sel::head_end : sel::foot_end);
  }
};

}  // namespace

YOL_METHOD(tv_colspecs) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = data(self);
  GenTable* t = d->table;
  // The position of the last identifier column, not the number of them: with identifiers at
  // positions 1 and 3 the value sent is 3, which takes in column 2 as well. Zero means there are
  // none.
  int32_t last_identifier = 0;
  for (GenColumn* c = t->first; c; c = c->next)
    if (c->identifier) last_identifier = c->position;
  Status s = send(d->document, sel::colspec_start, item_i32(attr::repeat_columns, last_identifier));
  if (failed(s)) return s;
  for (GenColumn* c = t->first; c; c = c->next) {
    s = colspec(d->document, t, c);
    if (failed(s)) return s;
  }
  return send(d->document, sel::colspec_end, item_i32(attr::columns, t->visible_count));
}

// Appends one cell for each column, including an empty one where no heading is shown, so that a
// cell's index matches its column. The row passed in must therefore start empty.
YOL_METHOD(tv_stack_col_titles) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  auto* row = in.empty() ? nullptr : static_cast<TitleRow*>(in[0].v.ptr);
  if (!row) return st::bad_item;
  for (GenColumn* c = data(self)->table->first; c; c = c->next) {
    const bool shown = c->print_header && !c->header.empty();
    row->push_back(shown ? cell(c, titlecell::heading, titlecell::heading) : cell(nullptr, 0, titlecell::empty));
  }
  return 0;
}

YOL_METHOD(tv_stack_span_text) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  TitleGrid* g = grid_item(in);
  if (!g) return st::bad_item;
  const auto* from = in.size() > 1 ? static_cast<const GenSpan*>(in[1].v.ptr) : nullptr;
  GenTable* t = data(self)->table;
  // Uses the width of the heading row when there is one, so that spans line up with its cells. A
  // footer grid has no headings and takes the number of visible columns.
  const int32_t width = g->rows.empty() || g->rows[0].empty() ? t->visible_count
                                                               : size32(g->rows[0].size());
  // Walks backwards from the last span. `place_span` puts later arrivals higher, so the first span
  // of the list ends up uppermost where their columns overlap.
  for (const GenSpan* span = from; span; span = span->previous)
    if (!span->text.empty()) place_span(*g, span, width);
  return 0;
}

YOL_METHOD(tv_fill_holes) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  TitleGrid* g = grid_item(in);
  if (!g) return st::bad_item;
  // The mere presence of a second item asks for marking; its value isn't read. Without it, texts
  // are lifted into the empty cells above them.
  const bool mark = in.size() > 1;
  const auto width = static_cast<size_t>(data(self)->table->visible_count);
  // Works upwards through pairs of rows, so a text can climb more than one row. A heading under
  // two empty cells gets row span 2 in the first pair and 3 in the second, and ends in the top
  // row.
  for (size_t i = 0; i + 1 < g->rows.size(); ++i) {
    TitleRow& lower = g->rows[i];
    TitleRow& upper = g->rows[i + 1];
    if (upper.empty()) continue;
    for (size_t j = 0; j < width && j < upper.size() && j < lower.size(); ++j) {
      const void* previous = j == 0 ? nullptr : lower[j - 1].owner;
      TitleCell& u = upper[j];
      TitleCell& l = lower[j];
      // Only the first cell of a text is lifted or marked. For a span over columns 1 and 2, cell 1
      // sees its own owner on the left and is left alone; printing skips it because the owner has
      // been printed by then.
      const bool starts_run = l.owner && l.owner != previous;
      const bool last = j + 1 == upper.size();
      if (u.owner || !starts_run || (!last && upper[j + 1].owner == l.owner)) continue;
      if (mark) {
        // A marked cell still has no owner, so it doesn't cause the cell above it to be marked in
        // the next pair.
        u.kind = titlecell::hole;
        continue;
      }
      // The upper cell takes over the text. The lower one is marked covered but keeps its owner,
      // which the comparison with the left neighbour still needs.
      u = {l.owner, l.owner_kind, l.kind, l.row_span + 1};
      l.kind = titlecell::covered;
    }
  }
  return 0;
}

YOL_METHOD(tv_print_titles) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  TitleGrid* g = grid_item(in);
  if (!g) return st::bad_item;
  GenTableViewData* d = data(self);
  // A message without a part prints the grid as head rows.
  Printer p{d->document, d->table, self, in.size() > 1 ? item_int(in[1]) : 1};
  return p.print(*g);
}

YOL_METHOD(tv_stack_titles) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  // Any part other than 1 or 2 passes a null span list, so the grid keeps its single empty row and
  // the print step here has nothing to show.
  const int32_t part = in.empty() ? 0 : item_int(in[0]);
  GenTable* t = data(self)->table;
  TitleGrid g;
  g.rows.emplace_back();
  Status s = 0;
  AttributeItem grid = item_ptr(attr::positional, &g);
  if (part == 1) {
    // The address of row 0 is good for this one message. Stacking the spans may add rows and move
    // the storage, so later steps get the grid instead.
    s = send(self, sel::stack_col_titles, item_ptr(attr::positional, &g.rows[0]));
    if (!failed(s)) s = send(self, sel::stack_span_text, grid, item_ptr(attr::positional, t->headers_last));
    if (!failed(s)) s = send(self, sel::fill_holes, grid);
    // A derived view describes the columns from the heading grid first.
    if (!failed(s)) s = send(self, sel::colspecs, grid);
  } else {
    s = send(self, sel::stack_span_text, grid, item_ptr(attr::positional, part == 2 ? t->footers_last : nullptr));
    if (!failed(s)) s = send(self, sel::fill_holes, grid);
  }
  if (failed(s)) return s;
  return send(self, sel::print_titles, grid, item_i32(attr::positional, part));
}

// ---- the direct forms ----

namespace {

// A cell without text over columns `from` to `to`, both included, used to pad a row of spanning
// texts.
Status filler(Object* document, Object* style, int32_t from, int32_t to, bool row_span) {
  std::vector<AttributeItem> items = {item_obj(attr::style, style), item_i32(attr::first_span_column, from),
                                      item_i32(attr::last_span_column, to)};
  if (row_span) items.push_back(item_i32(attr::cell_row_span, 1));
  items.push_back(item_i32(attr::filler_cell, 1));
  return send(document, sel::format_cell, std::span(items));
}

// Lays spanning texts into rows from left to right without a grid. It carries the open row and the
// next free column from one span to the next, so the spans must be given in list order.
struct SpanRows {
  Object* view;
  Object* document;
  GenTable* t;
  int32_t part;
  bool open = false;
  // The next free column, counted from 1. One more than the visible count means the row is full.
  int32_t at = 1;

  Status open_row() {
    if (open) return 0;
    if (part == 2) {
      Status s = send(document, sel::foot_start);
      if (failed(s)) return s;
    }
    open = true;
    return send(document, sel::row_start);
  }
  // Pads the rest of the row before ending it. When no span opened a row, nothing is sent, not
  // even a foot section.
  Status close_row(bool last) {
    if (!open) return 0;
    if (at <= t->visible_count) {
      Status s = filler(document, tview::header_empty_style(t), at, t->visible_count, true);
      if (failed(s)) return s;
    }
    Status s = send(document, sel::row_end);
    if (failed(s) || !last) return s;
    open = false;
    return part == 2 ? send(document, sel::foot_end) : 0;
  }
  Status one(const GenSpan* span) {
    Status s = open_row();
    if (failed(s)) return s;
    // The span starts left of the free column, so it needs a new row. With 5 columns and spans
    // 1-2, 4-5 and 1-5, the second gets a filler at 3 and leaves `at` at 6; the third finds the
    // row full, ends it unpadded and starts again at 1.
    while (span->first < at) {
      if (at <= t->visible_count) {
        s = filler(document, tview::header_empty_style(t), at, t->visible_count, true);
        if (failed(s)) return s;
      }
      s = send(document, sel::row_end);
      if (!failed(s)) s = send(document, sel::row_start);
      if (failed(s)) return s;
      at = 1;
    }
    // A gap before the span is filled so that the cell lands on its own first column.
    if (span->first > at) {
      s = filler(document, tview::header_empty_style(t), at, span->first - 1, false);
      if (failed(s)) return s;
      at = span->first;
    }
    const tview::TemplateTexts tt = tview::template_texts(span->templ);
    std::vector<AttributeItem> items = {item_text(attr::into_set, span->text),
                                        item_obj(attr::style, span->style),
                                        tview::style_object_item(span->object, span->object_flag),
                                        item_i32(attr::header_split, span->header_split_suppressed ? 0 : span->header_split),
                                        item_i32(attr::first_span_column, span->first),
                                        item_i32(attr::last_span_column, span->last),
                                        item_i32(attr::keep_blanks, span->as_is ? -1 : 0),
                                        tt.vertical ? tview::byte_item(attr::vertical_justify, tt.vertical)
                                                    : tview::byte_item(attr::vertical_align, part == 1 ? 'B' : 'T'),
                                        tview::byte_item(attr::text_align, 0)};
    tview::CellTexts texts;
    for (size_t i = 0; i < 4; ++i) texts[i] = tview::handle_text(t->strings, tt.texts[i]);
    tview::push_texts(items, texts);
    at = span->last + 1;
    return send(document, sel::format_cell, std::span(items));
  }
};

}  // namespace

YOL_METHOD(tv_span_text) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  const int32_t part = in.empty() ? 0 : item_int(in[0]);
  if (part != 1 && part != 2) return 0;
  GenTableViewData* d = data(self);
  SpanRows rows{self, d->document, d->table, part};
  // Runs forwards through the list, so the first spans come out in the top row, where the grid
  // form reaches the same order by stacking backwards.
  for (const GenSpan* span = part == 1 ? d->table->headers_first : d->table->footers_first; span; span = span->next) {
    if (span->text.empty()) continue;
    Status s = rows.one(span);
    if (failed(s)) return s;
  }
  return rows.close_row(true);
}

YOL_METHOD(tv_column_titles) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = data(self);
  GenTable* t = d->table;
  bool open = false;
  std::vector<GenColumn*> waiting;  // columns without a heading since the last one
  // Ends as the next-to-last column of the list, whether or not it has a heading. It stays null in
  // a table of one column.
  GenColumn* before_last = nullptr;
  for (GenColumn* c = t->first; c; c = c->next) {
    if (!c->print_header || c->header.empty()) {
      waiting.push_back(c);
      if (c->next) before_last = c;
      continue;
    }
    if (c->next) before_last = c;
    Status s = 0;
    // The row starts with the first real heading. A table without any heading sends no row at all,
    // whatever is waiting.
    if (!open) {
      s = send(d->document, sel::row_start);
      if (failed(s)) return s;
      open = true;
    }
    // Columns passed without a heading get their filler cells now, ahead of this heading, each
    // with its own column's style.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
      s = send(d->document, sel::format_cell, item_obj(attr::style, (*it)->header_style),
               tview::style_object_item((*it)->header_object, (*it)->header_flag),
               tview::byte_item(attr::text_align, 'C'), item_i32(attr::filler_cell, 1));
      if (failed(s)) return s;
    }
    waiting.clear();
    const tview::TemplateTexts tt = tview::template_texts(c->header_template);
    // Filled in by `tv_column_texts`; it is read only after the status has been checked.
    const ColumnTextCache* cache = nullptr;
    s = tv_column_texts(self, t, c, &cache);
    if (failed(s)) return s;
    std::vector<AttributeItem> cell = {item_text(attr::into_set, c->header),
                                       item_obj(attr::style, c->header_style),
                                       tview::style_object_item(c->header_object, c->header_flag),
                                       item_i32(attr::header_split, c->header_split_suppressed ? 0 : c->header_split),
                                       item_i32(attr::keep_blanks, c->header_as_is ? -1 : 0),
                                       c->header_justification
                                           ? tview::byte_item(attr::horizontal_justify, c->header_justification)
                                           : tview::byte_item(attr::text_align, 'c'),
                                       tt.vertical ? tview::byte_item(attr::vertical_justify, tt.vertical)
                                                   : tview::byte_item(attr::vertical_align, 'B'),
                                       item_text(attr::name, cache->name),
                                       item_text(attr::column_label, cache->label),
                                       item_i32(attr::control, 0),
                                       item_text(attr::label, cache->label_text)};
    tview::CellTexts texts;
    // A header template replaces the cached column texts as a whole, even where it leaves one of
    // its four unset. `Printer::heading` instead falls back text by text.
    for (size_t i = 0; i < 4; ++i)
      texts[i] = c->header_template ? tview::handle_text(t->strings, tt.texts[i]) : std::string(cache->texts[i]);
    tview::push_texts(cell, texts);
    cell.push_back(item_i32(attr::value_type, c->value_type));
    cell.push_back(item_i32(attr::unformatted_type, c->value_type));
    // The larger of the two widths: a format width of 8 on a column 12 wide gives 12.
    cell.push_back(item_i32(attr::value_byte_length, std::max(c->format_width, c->column_width)));
    cell.push_back(item_i32(attr::raw_text_length, c->raw_length));
    cell.push_back(item_i32(attr::format_width, c->format_width));
    cell.push_back(item_i32(attr::column_position, c->position));
    AttributeItem format[kFormatItems];
    // Returns how many entries of the buffer it filled; just those are added to the cell.
    const int32_t formats = tv_format_items(c, format);
    cell.insert(cell.end(), format, format + formats);
    s = send(d->document, sel::format_cell, std::span(cell));
    if (failed(s)) return s;
  }
  if (!open) return 0;
  // Trailing columns without a heading take the style of the column before the last.
  GenColumn* styled = before_last ? before_last : t->first;
  for (size_t i = 0; i < waiting.size(); ++i) {
    Status s = send(d->document, sel::format_cell, item_obj(attr::style, styled->header_style),
                    tview::style_object_item(styled->header_object, styled->header_flag),
                    tview::byte_item(attr::text_align, 'C'));
    if (failed(s)) return s;
  }
  return send(d->document, sel::row_end);
}
