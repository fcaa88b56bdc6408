// GENDOC.TCELL: one cell of a generic table. It gathers its text as a
// formatted string, takes its edges from the row and the table, measures its
// lines with the line engine (reporting widths into the columns it spans when
// the table lays out its columns) and receives its place from the row.
// Destination packages derive their cells from it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/layout/layout_level.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/tables/cell_measure_memo.h"
#include "destinations/generic/tables/cell_text.h"
#include "destinations/generic/tables/table_references.h"
#include "host/core/assert.h"
#include "host/classes/attribute_rows.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
constexpr int32_t kNoSplit = -129;
constexpr int32_t kMessages = 580;
constexpr int32_t kWidthConflict = 567;
constexpr int32_t kSpanWidth = 568;
constexpr char kHardSpace = '_';
constexpr int32_t kDepthDivisor = 75;
constexpr int32_t kRuleRow = 0x10000000;
constexpr char kIntroducer = 3;
constexpr char kLineBreak = 'n';
constexpr char kDecimal = '.';
constexpr int32_t kPrefixSlot = 1;  // the style's text before the cell's
constexpr int32_t kSuffixSlot = 2;  // and after it


// A slot the style leaves unset counts as 0 units.
int32_t slot_units(GenCellData* c, int32_t slot, bool horizontal) {
  constexpr int32_t kUnsetUnits = static_cast<int32_t>(0x80000001u);
  const int32_t v = c->style ? pg_slot_units(c->globals, c->style[slot], horizontal) : 0;
  return v == kUnsetUnits ? 0 : v;
}
bool slot_set(GenCellData* c, int32_t slot) { return c->style && gen_slot_set(c->style[slot]); }
// A width or height of 0 is none: the text takes the room it is given, and
// the height its lines make. A cell in table columns keeps its width of 0
// (the table's layout reads it so).
bool width_given(GenCellData* c) {
  return slot_set(c, envslot::width) && (c->first_column || slot_units(c, envslot::width, true) > 0);
}
bool height_given(GenCellData* c) {
  return slot_set(c, envslot::height) && slot_units(c, envslot::height, false) > 0;
}
int32_t padding(GenCellData* c) {
  if (!c->style) return 0;
  AttributeItem* p = gen_slot_item(c->style, attr::cell_padding);
  return p ? pg_slot_units(c->globals, *p, true) : 0;
}

// The nested table ends (its rows go with it) and the cell lets it go.
void release_nested(GenCellData* c) {
  Object* t = c->nested;
  c->nested = nullptr;
  c->nested_finished = 0;
  if (!t) return;
  send(t, sel::table_end, item_i32(attr::release_nested, 1));
  send(t, sel::release);
}

// A table the cell holds from now on (bound); the one held before ends.
void hold_nested(GenCellData* c, Object* table) {
  if (table == c->nested) return;
  if (table) send(table, sel::bind);
  release_nested(c);
  c->nested = table;
}

// The element name of the environment whose record the cell's style is.
std::string_view style_name(const GenCellData* c) {
  const AttributeItem* self = c->style ? &c->style[envslot::self] : nullptr;
  return self && self->type == ty::object && self->v.obj ? genenv_data(self->v.obj)->name.view() : std::string_view{};
}

// The items of the environment the new table is made in: the cell's
// justification and style, and the answers of the bracket.
struct NestedEnvironment {
  AttributeItem items[5];
  int32_t count = 0;
  Object* environment() const { return items[0].type == ty::object ? items[0].v.obj : nullptr; }
  const AttributeItem& record() const { return items[1]; }
};

NestedEnvironment nested_environment(const GenCellData* c) {
  NestedEnvironment e;
  e.items[e.count++] = item_of(attr::environment, ty::object);
  e.items[e.count++] = item_of(attr::resolved, 0);
  e.items[e.count++] = item_i32(attr::element_kind, sel::table_start);
  if (c->style && gen_slot_set(c->style[envslot::horizontal])) {
    AttributeItem j = item_of(attr::horizontal_justify, ty::byte);
    j.v.b = static_cast<int8_t>(gen_slot_letter(c->style[envslot::horizontal]));
    e.items[e.count++] = j;
  }
  if (const std::string_view name = style_name(c); !name.empty()) e.items[e.count++] = item_text(attr::style, name);
  YOL_ASSERT(e.count <= static_cast<int32_t>(std::size(e.items)));
  return e;
}

// Writing the cell's table without giving one: the cell makes a nested table
// of its own package (in an environment of its style, opened on the document
// for the making, when it has one), specifies one column and starts the first
// row of its body, which it keeps. The cell holds the table by the reference
// it was made with.
Status make_nested(Object* self, GenCellData* c) {
  Object* doc = c->document;
  NestedEnvironment e = nested_environment(c);
  Status s = doc ? wobmth(doc, nullptr, sel::env_start, e.count, e.items) : 0;
  if (failed(s)) return s;
  const AttributeItem made[] = {item_ptr(attr::page_globals, c->globals),
                                item_obj(attr::document, doc),
                                item_i32(attr::nested, 1),
                                // its body is kept, row by row, to be laid out when the cell ends
                                item_i64(attr::section_flags, secflag::collect_body | secflag::inside),
                                item_obj(attr::environment, e.environment()),
                                e.record(),
                                item_i32(attr::layout_table, c->layout_table),
                                item_ptr(attr::layout_grid, c->layout_grid)};
  Object* table = nullptr;
  s = host_new_inst(self->cls->layout->package, "table", &table, nullptr, static_cast<int32_t>(std::size(made)), made);
  if (doc) {
    const Status end = send(doc, sel::env_end, item_i32(attr::element_kind, sel::table_start));
    if (!failed(s)) s = end;
  }
  if (!failed(s) && !table) s = st::out_of_memory;
  if (!failed(s)) s = send(table, sel::colspec_start);
  if (!failed(s)) s = send(table, sel::colspec, item_i32(attr::positional, 0));
  if (!failed(s)) s = send(table, sel::colspec_end);
  if (!failed(s)) s = send(table, sel::row_start);
  if (failed(s)) {
    if (table) send(table, sel::release);
    return s;
  }
  release_nested(c);
  c->nested = table;
  return 0;
}

Status cell_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  EventItems in(count - 1, items + 1);
  const Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  GenCellData* c = gencell_data(obj);
  c->globals = static_cast<PageGlobals*>(in.ptr(attr::page_globals));
  c->document = in.obj(attr::document);
  c->layout_table = in.i32(attr::layout_table, 0);
  c->layout_grid = in.ptr(attr::layout_grid);
  c->references = 1;
  return s;
}

Status cell_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    GenCellData* c = gencell_data(self);
    free_gen_string(self->pool, &c->text);
    release_nested(c);
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status cell_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  CellRecord local;
  const ev::cell_start& in = CellRecord::received(local, count, items).in;
  if (failed(in.status)) return in.status;
  free_gen_string(self->pool, &c->text);
  c->unbroken_valid = 0;
  c->box = LineBox{};
  c->cached = 0;
  c->bits = 0;
  c->top = 0;
  c->text_style = nullptr;  // a reused cell must not keep the last text's own style
  c->first_column = static_cast<ColumnSpec*>(in.cell_first_column.ptr());
  c->span = std::max(1, in.span_columns.i32(1));
  c->row_span = std::max(1, in.span_rows.i32(1));
  c->section = in.table_section.i32(section::body);
  c->row_number = in.cell_row_number.i32(0);
  const AttributeItem* style = in.resolved.item();
  c->style = style ? style->p.items : nullptr;  // the view took only a list
  c->line_factor = 0;
  const int32_t edges = in.edges_given.i32(0);
  if (edges) c->bits |= edges;
  c->span_width_reported = 0;
  c->overfull = 0;
  if (Object* nested = in.table.obj()) hold_nested(c, nested);
  const std::string_view text = in.cell_text.text();
  if (text.empty() || !c->globals) return 0;
  return set_gen_string(c->globals, self->pool, &c->text, text.data(), size32(text.size()), kNoSplit,
                        in.text_flags.i32(0));
}

Status cell_put_string(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  EventItems in(count, items);
  const AttributeItem* first = in.at(0);
  if (!c->globals || !first || first->type != ty::text) return 0;
  const std::string_view text = first->text_view();
  c->unbroken_valid = 0;
  return append_gen_string(c->globals, self->pool, &c->text, text.data(), size32(text.size()),
                           in.i32(attr::text_flags, kNoSplit), in.i32(attr::blank_mode, 0));
}

// The text's own style, trimmed text, prefix and suffix.
Status cell_end(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  if (!c->globals) return 0;
  if (c->nested && !c->nested_finished) {
    // The nested table lays its columns out and ends; its rows stay with it
    // for the cell's measuring and drawing.
    Status s = send(c->nested, sel::calculate_colwidths);
    if (!failed(s)) s = send(c->nested, sel::table_end);
    if (failed(s)) return s;
    c->nested_finished = 1;
  }
  c->unbroken_valid = 0;
  if (AttributeItem* own = cell_leading_style(c->text)) c->text_style = own;
  cell_trim(&c->text);
  AttributeItem* style = c->text_style ? c->text_style : c->style;
  if (!style) return 0;
  auto text_of = [](const AttributeItem& it) { return it.type == ty::text ? it.text_view() : std::string_view{}; };
  return cell_wrap(self->pool, &c->text, text_of(style[kPrefixSlot]), text_of(style[kSuffixSlot]));
}

Status cell_set_edges(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  EventItems in(count, items);
  if (in.empty()) return st::bad_item;
  const int32_t e = item_int(in[0]);
  const int32_t bits = in.i32(attr::edge_value, 0) ? c->bits & ~e : c->bits | e;
  if (bits != c->bits) {
    c->bits = bits | edge::changed;
    c->cached = 0;
  }
  return 0;
}

Status cell_set_rules(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  // The content width: the style's, else what the spanned columns leave inside
  // their rules and padding; never more than the region.
  if (width_given(c)) {
    c->content_width = std::max(1, slot_units(c, envslot::width, true) - 2 * padding(c));
  } else if (const ColumnSpec* first = c->first_column) {
    const ColumnSpec* last = first;
    for (int32_t k = 1; k < c->span && last->next_in_list; ++k) last = last->next_in_list;
    c->content_width = last->x + last->content_offset + last->content_width - (first->x + first->content_offset);
  }
  if (c->globals) c->content_width = std::min(c->content_width, current_minipage(c->globals)->width);
  for (AttributeItem& it : EventItems(count, items))
    if (it.id == attr::line_box_out) answer_ptr(it, &c->bits);
  return 0;
}

// The style's margins around the lines and the first line's indent.
struct Margins {
  int32_t left, right, top, bottom, indent;
};
Margins margins_of(GenCellData* c) {
  return {slot_units(c, envslot::margin_left, true), slot_units(c, envslot::margin_right, true),
          slot_units(c, envslot::margin_top, false), slot_units(c, envslot::margin_bottom, false),
          slot_units(c, envslot::indent, true)};
}

// A line count of a line-break command ("n" with a number) makes the line
// that many of the font's lines high; the count is used once.
void apply_line_count(PageGlobals* g, const FontData* font, LineBox* line) {
  const double count = g->line_count;
  if (count == 0 || !font) return;
  g->line_count = 0;
  const int32_t h = static_cast<int32_t>(count * (font->ascent + font->descent));
  int32_t& a = line->w[lbox::ascent];
  int32_t& d = line->w[lbox::depth];
  if (h >= a + d || line->w[lbox::width] != 0) {
    d = std::max(d, h - a);
  } else if (a + d > 0) {
    a = static_cast<int32_t>(static_cast<int64_t>(a) * h / (a + d));
    d = h - a;
  }
  line->w[lbox::first_baseline] = line->w[lbox::last_baseline] = a;
}

// While the lines of a cell with a room are measured, a picture in them is
// sized against that room, as the cell draws it, not against the region: a
// picture scaled to its box is measured as tall as it is drawn. Its height
// follows its width (the cell's height is not known yet).
class PictureRoom {
 public:
  PictureRoom(PageGlobals* g, int32_t room)
      : g_(room > 0 ? g : nullptr), box_{g->image_box[0], g->image_box[1]}, set_(g->image_box_set) {
    if (!g_) return;
    g->image_box[0] = room;
    g->image_box[1] = 0;
    g->image_box_set = 1;
  }
  ~PictureRoom() {
    if (!g_) return;
    g_->image_box[0] = box_[0];
    g_->image_box[1] = box_[1];
    g_->image_box_set = set_;
  }
  PictureRoom(const PictureRoom&) = delete;
  PictureRoom& operator=(const PictureRoom&) = delete;

 private:
  PageGlobals* g_;
  int32_t box_[2];
  int32_t set_;
};

// The lines of the text within `limit` (0: explicit breaks only; the margins
// come off it), combined.
Status measure_lines(GenCellData* c, int32_t limit, const Margins& m, bool last_baseline) {
  LineBox& out = c->box;
  out = LineBox{};
  AttributeItem* record = c->text_style ? c->text_style : c->style;
  int32_t position = 0;
  bool first = true;
  LineBox previous{};
  const FontData* font = record ? record_font(record) : nullptr;
  if (!font) font = static_cast<const FontData*>(c->globals->default_font);
  const int32_t room = limit > 0 ? std::max(1, limit - m.left - m.right) : 0;
  const PictureRoom pictures(c->globals, room);
  while (position < c->text.length) {
    LineBox line{};
    int32_t skip = 0, flags = 0;
    const int32_t width = first && room > 0 ? std::max(1, room - m.indent) : room;
    const int32_t n =
        next_line(c->globals, c->text.text, c->text.length, width, record, &position, &skip, &line, &flags);
    if (n < 0) return st::reported;
    if (flags & lineflag::report_0x10) c->overfull = 1;
    apply_line_count(c->globals, font, &line);
    const int32_t sides = m.left + m.right + (first ? m.indent : 0);
    const int32_t lw = line.w[lbox::width] + sides;
    const int32_t lm = line.w[lbox::min_width] + sides;
    if (first) {
      out.w[lbox::width] = lw;
      out.w[lbox::min_width] = lm;
      out.w[lbox::ascent] = out.w[lbox::first_baseline] = out.w[lbox::last_baseline] = line.w[lbox::ascent];
      out.w[lbox::depth] = line.w[lbox::depth];
    } else {
      const int32_t l = get_leading(font, &previous, &line);
      out.w[lbox::width] = std::max(out.w[lbox::width], lw);
      out.w[lbox::min_width] = std::max(out.w[lbox::min_width], lm);
      out.w[lbox::last_baseline] += previous.w[lbox::depth] + l + line.w[lbox::ascent];
      if (last_baseline) {
        out.w[lbox::ascent] = out.w[lbox::last_baseline];
        out.w[lbox::depth] = line.w[lbox::depth];
      } else {
        out.w[lbox::depth] += l + line.w[lbox::ascent] + line.w[lbox::depth];
      }
    }
    out.w[lbox::tallest] = std::max(out.w[lbox::tallest], line.w[lbox::ascent] + line.w[lbox::depth]);
    previous = line;
    first = false;
    if (n == 0 && skip == 0 && line.w[lbox::width] == 0) break;  // nothing more to place
  }
  for (int32_t k : {lbox::ascent, lbox::first_baseline, lbox::last_baseline}) out.w[k] += m.top;
  out.w[lbox::depth] += m.bottom;
  return 0;
}

// The width the lines may take: the cell's content width, else in a layout
// table the grid's widths of the spanned columns (all of them given), no
// wider than the region; 0 when there is none.
int32_t line_room(GenCellData* c) {
  if (c->content_width > 0) return c->content_width;
  const auto* grid = static_cast<const LayoutLevel*>(c->layout_grid);
  if (!c->layout_table || !grid || !grid->column_widths || !c->first_column) return 0;
  int64_t sum = 0;
  for (int32_t k = c->first_column->number - 1; k < c->first_column->number - 1 + c->span; ++k) {
    if (k < 0 || k >= grid->columns || grid->column_widths[k] <= 0) return 0;
    sum += grid->column_widths[k];
  }
  c->content_width = static_cast<int32_t>(std::min<int64_t>(sum, current_minipage(c->globals)->width));
  return c->content_width;
}

// The key of a widths-only measure of the cell's text: a plain text in the
// conditions of its font, the margins and the justification; false when the
// text is not remembered.
bool memo_key(GenCellData* c, const Margins& m, bool last_baseline, CellMeasureMemo::Key* key) {
  PageGlobals* g = c->globals;
  // A line count is used up by the measure that meets it.
  if (g->line_count != 0 || c->text.length > static_cast<int32_t>(CellMeasureMemo::kLongest) ||
      !plain_text(c->text.text, c->text.length))
    return false;
  PlainMeasureContext k;
  if (!plain_measure_context(g, c->text_style ? c->text_style : c->style, &k)) return false;
  const auto bits = [](double v) {
    int64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  const CellMeasureMemo::Conditions conditions{static_cast<int64_t>(k.table), k.ascent, k.descent, k.indent,
                                               bits(k.scale_x), bits(k.scale_y), m.left, m.right, m.top, m.bottom,
                                               m.indent, last_baseline ? 1 : 0};
  return CellMeasureMemo::make_key(conditions, std::string_view(c->text.text, static_cast<size_t>(c->text.length)),
                                   k.digits_alike, key);
}

// The widths pass's lines: the column's remembered ones for a plain text
// measured before, else measured (and remembered). *known: the memo's entry
// for the text, null when it is not remembered.
Status measure_unbroken(GenCellData* c, const Margins& m, bool last_baseline, MeasuredPlain** known) {
  CellMeasureMemo::Key key;
  const bool keyed = memo_key(c, m, last_baseline, &key);
  const int32_t column = c->first_column ? c->first_column->number : 0;
  CellMeasureMemo& memo = cell_measure_memo();
  *known = keyed ? memo.find(key, column) : nullptr;
  if (*known) {
    // Measuring plain text leaves the pending offsets cleared.
    c->globals->pending_x = c->globals->pending_y = 0;
    c->box = (*known)->box;
  } else {
    const Status s = measure_lines(c, 0, m, last_baseline);
    if (failed(s)) return s;
    if (keyed) {
      *known = &memo.keep(key, column);
      (*known)->box = c->box;
    }
  }
  c->unbroken = UnbrokenLines::of(c->box);
  c->unbroken_valid = 1;
  return 0;
}

// At a mode of 2 or more a text whose lines could be narrower is broken again:
// halfway between its natural and minimum widths in mode 2, at the minimum beyond.
Status rebreak(GenCellData* c, int32_t mode, const Margins& m, bool last_baseline) {
  const int32_t natural = c->box.w[lbox::width], minimum = c->box.w[lbox::min_width];
  if (mode < 2 || natural == minimum) return 0;
  const int32_t limit = mode == 2 ? static_cast<int32_t>((int64_t{natural} + minimum) / 2) : minimum;
  return measure_lines(c, std::max(1, limit), m, last_baseline);
}

// A nested table stands in the cell in place of text: its measured size,
// no wider than the region.
Status measure_nested(GenCellData* c, int32_t mode) {
  AttributeItem sent[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::layout_mode, mode)};
  const Status s = send(c->nested, sel::measure, std::span(sent, 2));
  if (failed(s)) return s;
  const auto* size = static_cast<const int32_t*>(sent[0].v.ptr);
  if (!size) return 0;
  const int32_t room = current_minipage(c->globals)->width;
  LineBox& b = c->box;
  b.w[lbox::width] = std::min(size[0], room);
  b.w[lbox::min_width] = std::min(size[1], room);
  b.w[lbox::ascent] = b.w[lbox::first_baseline] = b.w[lbox::last_baseline] = size[2];
  b.w[lbox::depth] = size[3];
  b.w[lbox::tallest] = size[2] + size[3];
  return 0;
}

char justification(GenCellData* c) {
  const char j = c->style ? gen_slot_letter(c->style[envslot::vertical]) : 0;
  if (j) return j;
  return c->section == section::head ? 'B' : 'T';
}

// The font floor, the size percentage and a fixed height.
void settle_height(GenCellData* c, char j) {
  LineBox& b = c->box;
  const FontData* font = static_cast<const FontData*>(c->globals->default_font);
  if (AttributeItem* r = c->text_style ? c->text_style : c->style)
    if (const FontData* f = record_font(r)) font = f;
  const bool rule_row = (c->bits & kRuleRow) != 0;
  // Text shorter than its font is raised to it; an empty cell keeps no height of its own.
  if (font && !rule_row && c->line_factor == 0 && c->text.length > 0) {
    const int32_t f = font->ascent + font->descent;
    const int32_t have = b.w[lbox::ascent] + b.w[lbox::depth];
    if (f > 0 && have < f) {
      const int32_t d = f - have;
      const int32_t up = static_cast<int32_t>(std::ceil(static_cast<double>(d) * font->ascent / f));
      b.w[lbox::ascent] += up;
      b.w[lbox::first_baseline] += up;
      b.w[lbox::last_baseline] += up;
      b.w[lbox::depth] += d * font->descent / f;
    }
  }
  if (const int32_t p = c->globals->size_percentage) {
    for (int32_t k : {lbox::width, lbox::min_width, lbox::ascent, lbox::depth, lbox::first_baseline,
                      lbox::last_baseline})
      b.w[k] = static_cast<int32_t>(std::floor(b.w[k] * (p + 100) / 100.0 + 0.5));
  }
  if (!height_given(c)) return;
  const int32_t h = std::max(1, slot_units(c, envslot::height, false) - 2 * padding(c));
  const int32_t s = h - (b.w[lbox::ascent] + b.w[lbox::depth]);
  if (s >= 0) {
    const bool bottom = j == 'B' || j == 'b';
    const bool centre = j == 'C' || j == 'c' || j == 'M' || j == 'm';
    const int32_t up = bottom ? s : centre ? s / 2 : 0;
    b.w[lbox::ascent] += up;
    b.w[lbox::first_baseline] += up;
    b.w[lbox::last_baseline] += up;
    b.w[lbox::depth] += s - up;
  } else if (-s <= b.w[lbox::depth]) {
    b.w[lbox::depth] += s;
  } else {
    b.w[lbox::ascent] = h;
    b.w[lbox::depth] = 0;
    b.w[lbox::first_baseline] = std::min(b.w[lbox::first_baseline], h);
    b.w[lbox::last_baseline] = std::min(b.w[lbox::last_baseline], h);
  }
}

// Top and bottom sides: padding and the rules the edges ask for.
void add_sides(GenCellData* c) {
  LineBox& b = c->box;
  const int32_t pad = padding(c);
  const int32_t rule = slot_units(c, envslot::border_width, false);
  const int32_t top = pad + ((c->bits & edge::top) ? rule : 0);
  const int32_t bottom = pad + ((c->bits & edge::bottom) ? rule : 0);
  b.w[lbox::ascent] += top;
  b.w[lbox::first_baseline] += top;
  b.w[lbox::last_baseline] += top;
  b.w[lbox::depth] += bottom;
  if (top != 0 && b.w[lbox::ascent] == top && b.w[lbox::depth] == bottom && c->text.length == 0)
    b.w[lbox::depth] += c->globals->res_y / kDepthDivisor;
}

// The width of a stretch of the text on one line.
int32_t stretch_width(GenCellData* c, const char* text, int32_t length) {
  if (length <= 0) return 0;
  LineExtent e{};
  int32_t flags = lineflag::no_skip;
  AttributeItem* record = c->text_style ? c->text_style : c->style;
  if (plain_text(text, length)) measure_plain(c->globals, text, length, record, &e, &flags);
  else measure_line(c->globals, text, length, record, &e, &flags);
  return e.width;
}

// A line's part before the decimal character and its part from it on widen
// the column's extents.
void widen_decimals(ColumnSpec* col, int32_t before, int32_t after) {
  const bool first = col->decimal_before == 0 && col->decimal_after == 0 && col->decimal_after_min == 0;
  col->decimal_before = std::max(col->decimal_before, before);
  col->decimal_after = std::max(col->decimal_after, after);
  col->decimal_after_min = first ? after : std::min(col->decimal_after_min, after);
}

// Decimal alignment: every line's part before the decimal character and its
// part from it on widen the column's extents; a number without one is all
// "before". A plain text is one line, whose parts the widths pass remembers
// with its lines (`known`).
void align_decimals(GenCellData* c, MeasuredPlain* known) {
  ColumnSpec* col = c->first_column;
  if (!col) return;
  if (known && known->decimals) return widen_decimals(col, known->before, known->after);
  const char* t = c->text.text;
  const int32_t n = c->text.length;
  for (int32_t start = 0; start <= n;) {
    int32_t end = start;
    while (end < n && !(t[end] == kIntroducer && end + 1 < n && t[end + 1] == kLineBreak)) ++end;
    int32_t point = start;
    while (point < end && t[point] != kDecimal) ++point;
    const int32_t before = stretch_width(c, t + start, point - start);
    const int32_t after = stretch_width(c, t + point, end - point);
    widen_decimals(col, before, after);
    if (known) *known = MeasuredPlain{known->box, true, before, after};
    if (end >= n) break;
    start = end + 2;
  }
}

// The hard spaces of text[start, end) become blanks; the new end.
int32_t blank_hard_spaces(GenString* s, int32_t start, int32_t end) {
  char* t = s->text;
  int32_t out = start, new_end = end;
  for (int32_t k = start; k < s->length; ++k) {
    if (k == end) new_end = out;
    const bool command = t[k] == kIntroducer && k + 1 < s->length;
    if (command && k + 1 < end && t[k + 1] == kHardSpace) {
      t[out++] = ' ';
      ++k;
      continue;
    }
    t[out++] = t[k];
    if (command && t[k + 1] == kIntroducer) t[out++] = t[++k];  // the escape character as text
  }
  if (end >= s->length) new_end = out;
  s->length = out;
  return new_end - start;
}

// Widths-only measuring: the widths go into the spanned columns.
void report_widths(GenCellData* c) {
  ColumnSpec* col = c->first_column;
  if (!col) return;
  if (c->span == 1 && width_given(c)) {
    const int32_t fixed = std::max(1, slot_units(c, envslot::width, true) - 2 * padding(c));
    if (col->fixed == 0) {
      col->fixed = fixed;
      return;
    }
    if (col->fixed != fixed) {
      if (!col->width_conflict_reported) xpmlog(kMessages, kWidthConflict, {});
      col->width_conflict_reported = 1;
      col->fixed = std::max(col->fixed, fixed);
    } else {
      return;
    }
  }
  for (int32_t k = 0; k < c->span && col; ++k, col = col->next_in_list) {
    col->natural = std::max(col->natural, c->box.w[lbox::width] / c->span);
    col->minimum = std::max(col->minimum, c->box.w[lbox::min_width] / c->span);
  }
}

// What a measure asks: its widths-only and mode items (the first of each,
// continuations followed) and whether it asks for the own mode.
struct MeasureAsk {
  const AttributeItem* widths = nullptr;
  const AttributeItem* mode = nullptr;
  bool own = false;
};

// Reads the request in the walk that answers its out items: the record (its
// place does not move), the flagged-line answer (again at the end when
// measuring changed it) and the own mode. One switch an item: every cell of
// every row is asked. A request that continues in another list has its
// values read by a walk of the chain (what this list held before the
// continuation comes first in that walk too).
MeasureAsk answer_measure(GenCellData* c, const Items& in) {
  MeasureAsk ask;
  bool chained = false;
  for (AttributeItem& it : in) {
    switch (it.id) {
      case attr::line_box_out: answer_ptr(it, &c->box); break;
      case attr::overfull: answer_i32(it, c->overfull); break;
      case attr::own_mode:
        answer_i32(it, c->own_mode ? 1 : 0);
        ask.own = true;
        break;
      case attr::widths_only:
        if (!ask.widths) ask.widths = &it;
        break;
      case attr::layout_mode:
        if (!ask.mode) ask.mode = &it;
        break;
      case kContinueList: chained = true; break;
      default: break;
    }
  }
  if (!chained) return ask;
  MeasureAsk walked;
  gen_walk_items(in.size(), in.begin(), [&](const AttributeItem& it) {
    if (it.id == attr::widths_only && !walked.widths) walked.widths = &it;
    if (it.id == attr::layout_mode && !walked.mode) walked.mode = &it;
    return walked.widths && walked.mode;
  });
  walked.own = ask.own;
  return walked;
}
Status answer_overfull(GenCellData* c, const Items& in, int32_t before) {
  if (c->overfull == before) return 0;
  for (AttributeItem& it : in)
    if (it.id == attr::overfull) answer_i32(it, c->overfull);
  return 0;
}

Status cell_measure(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  if (!c->globals) return 0;
  Items in(count, items);
  const int32_t overfull = c->overfull;
  const MeasureAsk ask = answer_measure(c, in);
  const bool widths_only = ask.widths && item_int(*ask.widths) != 0;
  int32_t mode = ask.mode ? item_int(*ask.mode) : 0;
  // The row's first pass asks a cell that keeps its own mode to measure at
  // -1 (or at the row's mode when that is negative), and to say whether it did.
  if (ask.own && c->own_mode && mode >= 0) mode = -1;
  // A measured (and placed) record stands until a mode, a change of edges or
  // fewer page columns discard it.
  if (mode > 1 || mode < -2 || c->globals->fewer_page_columns) c->cached = 0;
  if (c->cached && !widths_only) return 0;
  const char j = justification(c);
  if (c->span > 1 && c->section != section::body && width_given(c) && !c->span_width_reported) {
    xpmlog(kMessages, kSpanWidth, {});
    c->span_width_reported = 1;
  }
  c->box = LineBox{};
  MeasuredPlain* known = nullptr;  // what the widths pass remembers of the text
  if (!widths_only) {
    const Status s = send(self, sel::set_rules);  // the content width the lines may take
    if (failed(s)) return s;
  }
  if (c->nested) {
    const Status s = measure_nested(c, mode);
    if (failed(s)) return s;
  } else if (c->text.length > 0 && !(c->bits & kRuleRow)) {
    const Margins m = margins_of(c);
    const bool last = j == 'B' || j == 'b';
    const int32_t limit = widths_only ? 0 : std::max(0, line_room(c));
    // Lines that break only where the text says so fit any room as wide as
    // the widest of them: the widths pass's lines stand.
    Status s = 0;
    if (c->unbroken_valid && (limit == 0 || c->unbroken.width <= limit)) {
      c->unbroken.put(&c->box);
    } else if (limit == 0) {
      s = measure_unbroken(c, m, last, &known);
    } else {
      s = measure_lines(c, limit, m, last);
    }
    if (!failed(s) && !widths_only) s = rebreak(c, mode, m, last);
    if (failed(s)) return s;
  }
  const char h = c->style ? gen_slot_letter(c->style[envslot::horizontal]) : 0;
  if ((h == 'D' || h == 'd') && c->section == section::body && c->span == 1 && c->text.length > 0)
    align_decimals(c, known);
  settle_height(c, j);
  c->box.w[lbox::justify] = j;
  if (widths_only) {
    report_widths(c);
    c->cached = 0;
  } else {
    if (width_given(c)) {
      const int32_t w = std::max(1, slot_units(c, envslot::width, true) - 2 * padding(c));
      c->box.w[lbox::width] = c->box.w[lbox::min_width] = w;
    }
    add_sides(c);
    c->cached = 1;
  }
  return answer_overfull(c, in, overfull);
}

Status cell_position(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  // Both values in one walk (the first of each id counts).
  const AttributeItem* above = nullptr;
  const AttributeItem* below = nullptr;
  gen_walk_items(count, items, [&](const AttributeItem& it) {
    if (it.id == attr::height && !above) above = &it;
    if (it.id == attr::below && !below) below = &it;
    return above && below;
  });
  c->box.w[lbox::ascent] = std::max(0, above ? item_int(*above) : 0);
  c->box.w[lbox::depth] = std::max(0, below ? item_int(*below) : 0);
  c->top = c->box.w[lbox::ascent];
  return 0;
}

// Where a line cannot break within the content width, the hard spaces in it
// become blanks, so that the next measuring can break there.
Status cell_handle_overfull(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*,
                            Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  if (!c->globals || c->text.length == 0 || c->content_width <= 0) return 0;
  AttributeItem* record = c->text_style ? c->text_style : c->style;
  for (int32_t position = 0; position < c->text.length;) {
    const int32_t start = position;
    LineBox line{};
    int32_t skip = 0, flags = 0;
    const int32_t n = next_line(c->globals, c->text.text, c->text.length, c->content_width, record, &position,
                                &skip, &line, &flags);
    if (n < 0) return st::reported;
    if (position <= start) break;
    int32_t end = position;
    while (end > start && c->text.text[end - 1] == ' ') --end;
    const bool at_break = end < position || end >= c->text.length ||
                          ok_break(c->globals, c->text.text + start, end - start, c->text.length - start, nullptr,
                                   &flags) > 0;
    if (at_break) continue;
    position = start + blank_hard_spaces(&c->text, start, end);
  }
  c->cached = 0;
  c->unbroken_valid = 0;
  return 0;
}

Status cell_inhibit_bottom(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*,
                           Callable*) {
  TraceGuard trace(self, context, selector);
  gencell_data(self)->bits |= edge::no_bottom_rule;
  return 0;
}

// Writing a table makes the cell hold it (laid out and ended at cell end);
// writing none makes the cell a table of its own.
Status write_nested(Object* self, GenCellData& c, AttributeItem& it) {
  if (it.type == ty::object && it.v.obj) {
    hold_nested(&c, it.v.obj);
    return 0;
  }
  const Status made = make_nested(self, &c);
  return failed(made) ? made : 0;
}

constexpr AttributeRow<GenCellData> kRows[] = {
    YOL_ATTR_READ(page_globals, ty::pointer, item_ptr(id, d.globals)),
    YOL_ATTR_I32(row_edges, d.bits),
    YOL_ATTR_I32(default_width, d.content_width),
    YOL_ATTR_I32(span_columns, d.span),
    YOL_ATTR_I32(span_rows, d.row_span),
    YOL_ATTR_READ(cell_first_column, ty::pointer, item_ptr(id, d.first_column)),
    YOL_ATTR_I32(table_section, d.section),
    YOL_ATTR_ROW(table, ty::object, it = item_obj(it.id, d.nested), write_nested),
    YOL_ATTR_I32(own_mode, d.own_mode),
    YOL_ATTR_I32(overfull, d.overfull),
};
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;
constexpr Method kMethods[] = {
    {sel::new_, cell_new, Bind::class_method},
    {sel::delete_, cell_delete, Bind::instance},
    {sel::bind, table_part_bind<gencell_data>, Bind::instance},
    {sel::release, table_part_release<gencell_data>, Bind::instance},
    {sel::cell_start, cell_start, Bind::instance},
    {sel::cell_end, cell_end, Bind::instance},
    {sel::set_edges, cell_set_edges, Bind::instance},
    {sel::put_string, cell_put_string, Bind::instance},
    {sel::set_rules, cell_set_rules, Bind::instance},
    {sel::measure, cell_measure, Bind::instance},
    {attr::position, cell_position, Bind::instance},
    {sel::set_inhibit_bottom, cell_inhibit_bottom, Bind::instance},
    {sel::handle_overfull, cell_handle_overfull, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<GenCellData, kRows, gencell_data>);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status gentcell(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "TCELL", "YOL.YOL", kModules, kAttributes, static_cast<int32_t>(sizeof(GenCellData)),
                      0x801},
                     kTable);
}
