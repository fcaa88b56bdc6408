// PRINTER.TCELL: the class, cell_start and cell_end (tcell.h).
#include "destinations/printer/tables/tcell.h"

#include <algorithm>
#include <string_view>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/table_section.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/classes.h"
#include "destinations/printer/tables/region_cell.h"
#include "host/classes/attribute_rows.h"
#include "host/core/narrowing.h"

namespace {
// Keeps the printer's own data for a cell behind the data of its parent class and joins in the
// cell's start, end, measuring, deletion and attribute access. The start, end and measure handlers
// let the parent work first and then add to its result, while deletion frees the printer's part
// before the parent runs. Setting up the class fills in g_offset, and pso_cell adds it to an
// object's address, so setup has to come before any access to cell data. Rendering later reads
// what the start stored and writes back where the text stopped.
int32_t g_offset = 0;

YOL_METHOD(cell_start) {
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  PsoCellData* p = pso_cell(self);
  CellRecord local;
  const ev::cell_start& in = CellRecord::received(local, count, items).in;
  p->start_option = in.caption_option.i32(0);
  // A zero leaves the marks as they are. With the bit set, rendering breaks the text to its end
  // and draws lines even below the usable bottom.
  if (in.never_split.i32(0)) p->marks |= cellmark::never_split;
  p->section_geometry = in.section_geometry.i32(0);
  p->same_line = in.same_line.i32(0);
  p->keep_weight = in.keep_with.i32(0);
  // Zero makes the next render begin at the first byte, with top margin and indent; a position
  // left from earlier text would start it in the middle.
  p->resume = 0;
  p->resume_style = nullptr;
  return s;
}

// The page-count placeholder: a line holding it is realigned once the count
// is known, so the text around it is a group.
bool holds_page_count(const GenString& text) {
  // A null text must come with length 0, because the length is applied to the empty literal as
  // well.
  const std::string_view t(text.text ? text.text : "", static_cast<size_t>(text.length));
  const char placeholder[] = {esc::introducer, '@'};
  return t.find(std::string_view(placeholder, 2)) != std::string_view::npos;
}

Status add_text(GenCellData* c, Pool* pool, std::string_view text, int32_t flags) {
  if (text.empty()) return 0;
  return append_gen_string(c->globals, pool, &c->text, text.data(), size32(text.size()), kNoSplit,
                           flags);
}

// The prefix and suffix given with the end, the group markers around a
// page count; the style's own texts are the parent's.
YOL_METHOD(cell_end) {
  const auto in = ev::read<ev::cell_end>(count, items);
  if (failed(in.status)) return in.status;
  const std::string_view prefix = in.cell_prefix_text.text();
  const std::string_view suffix = in.cell_suffix_text.text();
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  GenCellData* c = gencell_data(self);
  // Without globals nothing can be appended, so the parent's status is the answer and the text
  // stays as it was.
  if (!c->globals) return s;
  Status added = 0;
  if (holds_page_count(c->text)) {
    static constexpr char kOpen[] = {esc::introducer, '<', '_'};
    static constexpr char kClose[] = {esc::introducer, '>'};
    // The '_' holds the third byte, which draw_line overwrites with the justification letter when
    // a line begins with this opener.
    added = add_text(c, self->pool, std::string_view(kOpen, 3), genflag::prepend | genflag::verbatim);
    if (!failed(added)) added = add_text(c, self->pool, std::string_view(kClose, 2), genflag::verbatim);
  }
  // Added after the markers, so both stay outside the group: prefix "(" and suffix ")" give "(",
  // opener, text, closer, ")".
  if (!failed(added)) added = add_text(c, self->pool, prefix, genflag::prepend);
  if (!failed(added)) added = add_text(c, self->pool, suffix, 0);
  // The text may have grown since it was last measured, so earlier results are dropped, even when
  // an addition failed.
  c->unbroken_valid = 0;
  c->cached = 0;
  return failed(added) ? added : s;
}
// A region's cell is as wide as its region and as tall as the stack of what
// it holds; the parent measures its text and sides. In the widths pass it
// asks its columns for the region's width.
void region_widths(Object* self, GenCellData* c, int32_t width) {
  ColumnSpec* col = c->first_column;
  // At least 1, so that the division below cannot be by zero.
  const int32_t span = std::max(1, c->span);
  for (int32_t k = 0; k < span && col; ++k, col = col->next_in_list) {
    // Each column is asked for an equal share and keeps a larger demand: 300 over 3 columns asks
    // 100 of each, and one already at 120 stays there.
    col->natural = std::max(col->natural, width / span);
    col->minimum = std::max(col->minimum, width / span);
  }
  (void)self;
}

YOL_METHOD(cell_measure) {
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s) || !pso_is_region(self)) return s;
  GenCellData* c = gencell_data(self);
  if (!c->globals) return s;
  const int32_t region = pso_region_width(self, current_minipage(c->globals)->width);
  bool widths_only = false;
  for (const AttributeItem& it : EventItems(count, items))
    if (it.id == attr::widths_only && item_int(it) != 0) widths_only = true;
  if (widths_only) {
    region_widths(self, c, region);
    return s;
  }
  int32_t width = 0, height = 0;
  // An empty region skips this and keeps height 0, but still takes the region's width below.
  if (pso_region_count(self) > 0) s = pso_region_measure(self, &width, &height);
  if (failed(s)) return s;
  LineBox& b = c->box;
  b.w[lbox::width] = std::max({b.w[lbox::width], width, region});
  b.w[lbox::min_width] = std::max({b.w[lbox::min_width], width, region});
  // The stack's height goes wholly into the ascent, and both baselines move with it. With ascent
  // 12, depth 3 and a stack of 100, the ascent becomes 112 and the tallest at least 115, so that
  // maximum must be taken last.
  b.w[lbox::ascent] += height;
  b.w[lbox::first_baseline] += height;
  b.w[lbox::last_baseline] += height;
  b.w[lbox::tallest] = std::max(b.w[lbox::tallest], b.w[lbox::ascent] + b.w[lbox::depth]);
  c->cached = 0;  // the stack is added to the parent's measure each time
  return s;
}

YOL_METHOD(cell_delete) {
  // Comes before the parent's delete, while the cell's data can still be reached through self.
  pso_region_release(self);
  return call_fixed(self, context->parent, selector, count, items);
}

Status write_double(Object*, PsoCellData& d, AttributeItem& it) {
  // An item of another type is read as an integer and widened, so 2 is stored as 2.0 lines.
  d.space_before = it.type == ty::dbl ? it.v.d : item_int(it);
  return 0;
}

PsoCellData* cell_of(Object* self) { return pso_cell(self); }

constexpr AttributeRow<PsoCellData> kRows[] = {
    YOL_ATTR_I32(space_above, d.space_above),
    YOL_ATTR_I32(space_below, d.space_below),
    YOL_ATTR_I32(rendered_on, d.rendered_on),
    YOL_ATTR_I32(placed_state, d.placed_state),
    YOL_ATTR_I32(placed_cursor, d.placed_cursor),
    YOL_ATTR_OBJ(object_owner, d.owner),
    YOL_ATTR_I32(placement_mark, d.placement_mark),
    YOL_ATTR_I32(span_rows_done, d.span_rows_done),
    YOL_ATTR_ROW(space_before_lines, ty::dbl, it = item_double(it.id, d.space_before), write_double),
    YOL_ATTR_I32(x_given, d.x_given),
    YOL_ATTR_I32(opened_state, d.opened_state),
    YOL_ATTR_I32(same_line, d.same_line),
    YOL_ATTR_I32(keep_with, d.keep_weight),
    YOL_ATTR_I32(remeasure_cells, d.first_real),
    YOL_ATTR_I32(object_marks, d.marks),
    YOL_ATTR_I32(layout_x, d.x),
    YOL_ATTR_I32(layout_y, d.y),
    YOL_ATTR_I32(resume_pending, d.resume),
    YOL_ATTR_I32(drawn_bottom, d.drawn_bottom),
};
// Declarations and accessors are both built from kRows, so a new attribute needs only a row there.
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;
constexpr Method kMethods[] = {
    {sel::delete_, cell_delete, Bind::instance},
    {sel::measure, cell_measure, Bind::instance},
    {sel::cell_start, cell_start, Bind::instance},
    {sel::cell_end, cell_end, Bind::instance},
    {sel::render, psotcell_render, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<PsoCellData, kRows, cell_of>);
}  // namespace

bool pso_is_cell(Object* object) {
  if (!object || g_offset < 0) return false;
  // Walks up the parents, so an object of a class derived from the printer's cell counts too.
  for (const ClassRecord* c = object->cls; c; c = c->parent)
    if (c->layout && c->layout->name == "PRINTER.TCELL") return true;
  return false;
}

// Plain address arithmetic without a check: the object must be a printer cell, and a null pointer
// does not come back as null.
PsoCellData* pso_cell(Object* cell) {
  return reinterpret_cast<PsoCellData*>(reinterpret_cast<char*>(cell) + sizeof(Object) + g_offset);
}

Status psotcell(ClassRequest* request) {
  return printer_level_class(request, "TCELL", "TCELL", sizeof(PsoCellData), kTable, kAttributes, &g_offset);
}
