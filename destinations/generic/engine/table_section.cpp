// set_panel and measure_table_section (table_section.h).
#include "destinations/generic/include/engine/table_section.h"

#include <cstring>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"

namespace {
// Measures the rows of a table's sections into one line box and picks the columns of the current
// panel in a table split into panels. measure_table_section makes one Stack and runs it over the
// wanted sections: for each row, run reads the row's attributes and box, add grows the shared box,
// and the row gets its vertical position. If a table of several panels has none current, set_panel
// is called before each pass, and once more at the end to bring all columns back. The Stack lives
// through all sections and passes, so heights and offsets carry on.
constexpr int32_t kLeftEdge = 0x400004;
constexpr int32_t kRightEdge = 0x800008;
constexpr int32_t kLeftEdgeAsked = 0x400000;
constexpr int32_t kRightEdgeAsked = 0x800000;
constexpr int32_t kPanelMode = -2;

Status edges(Object* row, int32_t positional, AttributeItem second) {
  return send(row, sel::set_edges, item_i32(0, positional), second);
}

// Tells a section's rows where the panel begins and ends.
Status panel_edges(TableMeasureData* t, const TableRows& rows, int32_t p) {
  // Bit 0x1 of a row's panel_edges keeps the left edge waiting, and the next row without it takes
  // the edge. Bit 0x2 gives the right edge to the row before and ends the scan. In a middle panel,
  // rows with bits 1, 0, 0, 2 put the left edge on the second row and the right edge on the third.
  bool want_left = false;
  Object* previous = nullptr;
  for (int32_t i = 0; i < rows.count; ++i) {
    Object* row = rows.rows[i];
    if (!row) continue;
    AttributeItem attrs[2] = {item_i32(attr::panel_edges, 0), item_i32(attr::row_edges, 0)};
    Status s = send(row, sel::get_attrs, std::span(attrs, 2));
    if (failed(s)) return s;
    const int32_t panel = item_int(attrs[0]), asked = item_int(attrs[1]);
    if (asked & kLeftEdgeAsked) s = edges(row, kLeftEdge, item_i32(attr::edge_value, 1));
    if (!failed(s) && (asked & kRightEdgeAsked)) s = edges(row, kRightEdge, item_i32(attr::edge_value, 1));
    if (!failed(s) && want_left && !(panel & 0x1)) {
      s = edges(row, 0, item_i32(attr::row_edges, kLeftEdge));
      want_left = false;
    }
    if (failed(s)) return s;
    if (p > 0 && (panel & 0x1)) want_left = true;
    if (p < t->panel_count - 1 && (panel & 0x2)) {
      if (previous) s = edges(previous, 0, item_i32(attr::row_edges, kRightEdge));
      return s;
    }
    previous = row;
  }
  return 0;
}

struct RowInfo {
  char space;
  FontData* font;
  double lines;
  LineBox* box;
};

Status read_row(Object* row, int32_t mode, RowInfo* r) {
  AttributeItem attrs[3] = {item_of(attr::space_code, ty::byte), item_ptr(attr::font, nullptr),
                            item_double(attr::extra_lines, 0)};
  Status s = send(row, sel::get_attrs, std::span(attrs, 3));
  if (failed(s)) return s;
  r->space = attrs[0].type == ty::byte ? static_cast<char>(attrs[0].v.b) : 0;
  r->font = static_cast<FontData*>(attrs[1].v.ptr);
  r->lines = attrs[2].type == ty::dbl ? attrs[2].v.d : 0;
  AttributeItem measured[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::layout_mode, mode)};
  s = send(row, sel::measure, std::span(measured, 2));
  if (failed(s)) return s;
  r->box = static_cast<LineBox*>(measured[0].v.ptr);
  // A row that yields no box is an error, so add can use r.box without a test.
  return r->box ? 0 : st::bad_item;
}

struct Stack {
  PageGlobals* g;
  TableMeasureData* t;
  LineBox* box;
  const FontData* f;
  int32_t limit;
  bool limited;
  // Extra lines in units, kept outside the box until measure_table_section adds them to the depth
  // at the end.
  int32_t extra = 0;
  int32_t offset = 0;
  bool have_row = false;
  LineBox previous{};
  FontData* previous_font = nullptr;

  // A digit asks for sixths of the font's line height: with a height of 120, '3' gives 120 / 6 * 3
  // = 60. Other codes, and '-' without a record, give 0.
  int32_t space_before(char code) const {
    if (code == '-' && t->record) return pg_slot_units(g, t->record[envslot::border_width], false);
    if (code >= '1' && code <= '9') return f->line_height / 6 * (code - '0');
    return 0;
  }

  // Adds one row; false when it does not fit (the box stays as it was).
  bool add(const RowInfo& r) {
    const LineBox& rb = *r.box;
    const int32_t u = space_before(r.space);
    const int32_t ra = rb.w[lbox::ascent], rd = rb.w[lbox::depth];
    LineBox next = *box;
    int32_t w;
    // The first row's space raises the ascent and both baselines. The ascent is then settled, and
    // later rows add to the depth.
    if (!have_row) {
      for (int32_t k : {lbox::width, lbox::min_width, lbox::ascent, lbox::depth, lbox::first_baseline,
                        lbox::last_baseline})
        next.w[k] = rb.w[k];
      next.w[lbox::ascent] += u;
      next.w[lbox::first_baseline] += u;
      next.w[lbox::last_baseline] += u;
      w = u + ra + rd;
    } else {
      const FontData* lf = r.font && r.font == previous_font ? r.font : f;
      if (rb.w[lbox::width] > next.w[lbox::width]) next.w[lbox::width] = rb.w[lbox::width];
      if (rb.w[lbox::min_width] > next.w[lbox::min_width]) next.w[lbox::min_width] = rb.w[lbox::min_width];
      // If the box has ascent 80 and depth 20, a row of the same size with leading 10 and no space
      // gives depth 130, total 210 and last baseline 190.
      next.w[lbox::depth] += u + get_leading(lf, &previous, &rb) + ra + rd;
      w = next.w[lbox::ascent] + next.w[lbox::depth];
      next.w[lbox::last_baseline] = w - rd;
    }
    if (ra + rd > next.w[lbox::tallest]) next.w[lbox::tallest] = ra + rd;
    // 'B' or 'b' refuses the row even if it would fit, but only under a caller's limit;
    // forced_break then tells that the stop was asked for.
    const bool forced = limited && (r.space == 'B' || r.space == 'b');
    if (w > limit || forced) {
      if (forced) g->forced_break[0] = g->forced_break[1] = 1;
      return false;
    }
    *box = next;
    previous = rb;
    previous_font = r.font;
    have_row = true;
    return true;
  }

  // One section's rows from `first` (count 0: the rest); the rows that fit.
  Status run(Object* const* rows, int32_t total, int32_t first, int32_t count, int32_t mode, int32_t* fit) {
    *fit = 0;
    // With 10 rows and first 4, a count of 3 ends before row 7, while a count of 0 or 8 runs to
    // 10.
    const int32_t end = count > 0 && first + count < total ? first + count : total;
    for (int32_t i = first < 0 ? 0 : first; i < end; ++i) {
      Object* row = rows[i];
      // Null rows are passed over and do not count in fit.
      if (!row) continue;
      RowInfo r{};
      Status s = read_row(row, mode, &r);
      if (failed(s)) return s;
      extra = to_units(extra + r.lines * f->line_height);
      const int32_t u = space_before(r.space);
      if (!add(r)) return 0;
      AttributeItem positioned = item_i32(attr::row_positioned, 0);
      s = send(row, sel::get_attrs, positioned);
      if (failed(s)) return s;
      // A row already marked as positioned keeps its layout_y, though its height still moves
      // offset on.
      if (item_int(positioned) <= 0) {
        s = send(row, sel::set_attrs, item_i32(attr::layout_y, u + offset + r.box->w[lbox::ascent]));
        if (failed(s)) return s;
      }
      offset += u + r.box->w[lbox::ascent] + r.box->w[lbox::depth];
      ++*fit;
    }
    return 0;
  }
};
}  // namespace

void set_panel(PageGlobals* g, TableMeasureData* t, int32_t p, int32_t f, ColumnSpec** first) {
  t->current_panel = p;
  if (!t->ignores_flanks) g->current_panel = p;
  if (first) *first = nullptr;
  ColumnSpec* head = nullptr;
  ColumnSpec* tail = nullptr;
  int32_t n = 0;
  for (ColumnSpec* c = t->columns; c; c = c->next_in_list) {
    // Columns with a negative panel number are shared and belong to each panel unless skip_shared
    // is given.
    const bool in = c->panel < 0 ? !(f & panelflag::skip_shared) : (c->panel == p || (f & panelflag::all));
    c->next_in_panel = nullptr;
    c->hidden = in ? 0 : 1;
    if (!in) continue;
    if (first && !*first && c->panel == p) *first = c;
    (tail ? tail->next_in_panel : head) = c;
    tail = c;
    ++n;
  }
  t->first_current = head;
  t->current_count = n;
  const bool layout = t->layout_grid != nullptr;
  for (ColumnSpec* c = head; c; c = c->next_in_panel) {
    if (!(f & panelflag::mark_edges)) {
      if (layout) c->flags &= ~colflag::layout_bits;
      continue;
    }
    c->flags &= ~(colflag::first_of_panel | colflag::last_of_panel | (layout ? colflag::layout_bits : 0));
    if (c == head && t->columns && t->columns->panel >= 0)
      c->flags |= layout ? colflag::layout_first : colflag::first_of_panel;
    // For columns in panels 0, 0, 1, 1 and p = 0, the second column is the last, as its
    // neighbour's panel is higher.
    if (!c->next_in_list || c->next_in_list->panel > p) c->flags |= layout ? colflag::layout_last : colflag::last_of_panel;
  }
  if (f & (panelflag::all | panelflag::skip_shared)) return;
  for (const TableRows& rows : t->sections)
    if (failed(panel_edges(t, rows, p))) return;
}

Status measure_table_section(PageGlobals* g, TableMeasureData* t, LineBox* box, int32_t which, Object* table,
                             int32_t mode, int32_t limit, int32_t* fit, int32_t first_row, int32_t count) {
  if (fit) *fit = 0;
  std::memset(box, 0, sizeof *box);
  FontData* f = record_font(t->record);
  if (!f) f = static_cast<FontData*>(g->default_font);
  if (!f) return st::bad_item;
  // A limit of 0 means no limit: kMaxUnits takes its place in the comparison, and limited is
  // false, which also turns off forced breaks.
  Stack stack{g, t, box, f, limit == 0 ? kMaxUnits : limit, limit != 0};
  const int32_t least = mode < g->highest_layout_mode ? mode : g->highest_layout_mode;
  if (which == section::all && t->highest_mode < least) {
    Status s = send(table, sel::calculate_colwidths, item_i32(attr::column_width, t->default_width),
                    item_i32(attr::layout_mode, least));
    if (failed(s)) return s;
  }
  const bool panels = t->panel_count > 1;
  const bool every_panel = panels && t->current_panel < 0;
  const int32_t passes = every_panel ? t->panel_count : 1;
  const int32_t pass_mode = panels ? kPanelMode : mode;
  int32_t widest = 0, widest_min = 0, saved_ascent = 0, saved_depth = 0;
  bool reported = false;
  Status s = 0;
  for (int32_t pass = 0; pass < passes && !failed(s); ++pass) {
    if (every_panel) set_panel(g, t, pass, 0, nullptr);
    if (pass > 0) {
      // Each panel's width is measured from zero and the largest is kept: 300, 450 and 200 give
      // 450. The last panel is compared after the loop.
      if (box->w[lbox::width] > widest) widest = box->w[lbox::width];
      if (box->w[lbox::min_width] > widest_min) widest_min = box->w[lbox::min_width];
      box->w[lbox::width] = box->w[lbox::min_width] = 0;
      // A whole table stacks its panels with half a line between them. For a single section, the
      // height after the first pass is saved as the one to report.
      if (which == section::all) {
        box->w[lbox::depth] += f->line_height / 2;
      } else if (pass == 1) {
        saved_ascent = box->w[lbox::ascent];
        saved_depth = box->w[lbox::depth];
      }
    }
    const int32_t from = which == section::all ? section::head : which;
    const int32_t to = which == section::all ? section::foot : which;
    bool first_run = true;
    for (int32_t k = from; k <= to && !failed(s); ++k) {
      const TableRows& rows = t->sections[k];
      int32_t start = first_run ? first_row : 0, n = first_run ? count : 0;
      // Rows before the resume row are skipped while the end stays put: start 2, count 10 and
      // resume row 5 become start 5, count 7.
      if (t->resume_set && t->resume_section == k && start < t->resume_row) {
        if (n > 0) n -= t->resume_row - start;
        start = t->resume_row;
        if (n < 0) n = 0;
      }
      int32_t fitted = 0;
      s = stack.run(rows.rows, rows.count, start, n, pass_mode, &fitted);
      // Only the first section of the first pass sets fit.
      if (first_run && fit && !reported && *fit == 0) {
        *fit = fitted;
        reported = true;
      }
      first_run = false;
    }
  }
  if (every_panel && !failed(s)) {
    if (box->w[lbox::width] > widest) widest = box->w[lbox::width];
    if (box->w[lbox::min_width] > widest_min) widest_min = box->w[lbox::min_width];
    box->w[lbox::width] = widest;
    box->w[lbox::min_width] = widest_min;
    set_panel(g, t, -1, panelflag::all, nullptr);
    if (which != section::all && passes > 1) {
      box->w[lbox::ascent] = saved_ascent;
      box->w[lbox::depth] = saved_depth;
      // Each pass ran over the same section, so the summed extra is divided by the passes: 180
      // over three panels gives 60.
      stack.extra /= passes;
    }
  }
  box->w[lbox::depth] += stack.extra;
  return s;
}
