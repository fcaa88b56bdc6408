// PRINTER.TABLE: the class, new, table_end and measure (table.h).
#include "destinations/printer/tables/table.h"

#include <algorithm>
#include <iterator>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/printer/classes.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/columns.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/tables/table_captions.h"
#include "destinations/printer/tables/table_rules.h"
#include "host/classes/attribute_rows.h"

namespace {
int32_t g_offset = -1;
// Every section's rows are kept, each row an object with its cells: the
// table is drawn once it has ended, page by page.
constexpr int64_t kCollectAll = secflag::collect_head | secflag::collect_body | secflag::collect_foot;
// A row measured for a panel keeps the tallest height any panel gave it.
constexpr int32_t kPanelMode = -2;
// The body rows that arrive before a table still being built is placed: the
// full pages they make are drawn and their rows let go.
constexpr int32_t kChunkRows = 1000;
// The gap between a table's text columns, in widths of its font's "0": the
// gap the column widths were laid out with.
constexpr int32_t kColumnGapUnits = 3;

Status table_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  AttributeItem sent[3] = {items[0], item_i64(attr::section_flags, kCollectAll), gen_continue(count - 1, items + 1)};
  const Status s = call_fixed(self, context->parent, sel::new_, 3, sent);
  items[0] = sent[0];
  if (failed(s) || items[0].type != ty::object || !items[0].v.obj) return s;
  *pso_table(items[0].v.obj) = PsoTableData{};
  return s;
}

// Every row is kept with its cells, in a section or not (a listing sends
// its rows without one).
YOL_METHOD(table_row_start) {
  gentable_data(self)->section_flags |= secflag::inside;
  return wobmth(self, context->parent, selector, count, items);
}

// The rows drawn and let go leave the body list too, so that the list holds
// only what is still to be drawn: a table of a million rows keeps no slot
// for each. Everything that counts rows from the list's start moves with it.
void let_go(RowList& body, PsoTableData* p, int32_t drawn) {
  if (drawn <= 0) return;
  std::copy(body.rows + drawn, body.rows + body.count, body.rows);
  std::copy(body.marks + drawn, body.marks + body.count, body.marks);
  body.count -= drawn;
  p->chunk_start -= drawn;
  p->measured_rows = std::max(0, p->measured_rows - drawn);
  p->let_go += drawn;
}

// A table on the page is placed while it is built, once a chunk of rows
// waits: what makes full pages is drawn and those rows go.
Status stream(Object* self, GenTableData* t, PsoTableData* p) {
  p->building = 1;
  Status s = pso_table_lay_out(self);
  if (!failed(s)) s = pso_table_open_columns(self);
  if (failed(s)) return s;
  s = pso_captions_before_table(t->document);
  if (failed(s)) return s;
  send(self, sel::bind);  // the placement's reference
  s = pso_place(t->document, self, 0);
  if (!failed(s)) s = pso_place(t->document, nullptr, 0);
  if (failed(s)) return s;
  RowList& body = t->lists[section::body];
  const int32_t kept = pso_first_kept(p);
  const int32_t drawn = p->panel == 0 ? std::min(p->chunk_start, body.count) : kept;
  for (int32_t k = kept; k < drawn; ++k) {
    Object* row = body.rows[k];
    body.rows[k] = nullptr;
    if (row) send(row, sel::release);
  }
  p->dropped += std::max(0, drawn - kept);
  if (p->panel == 0) let_go(body, p, drawn);
  return 0;
}

YOL_METHOD(table_row_end) {
  const Status s = wobmth(self, context->parent, selector, count, items);
  GenTableData* t = gentable_data(self);
  PsoTableData* p = pso_table(self);
  if (failed(s) || !t->globals || !t->document || t->widths.m.ignores_flanks || t->section != section::body ||
      t->lists[section::body].count - p->chunk_start < kChunkRows || pso_doc(t->document)->table_depth != 0)
    return s;
  return stream(self, t, p);
}

// The rows stay with the table; a table on the page is laid out for it.
YOL_METHOD(table_end) {
  AttributeItem sent[2] = {item_i32(attr::rows_stay, 1), gen_continue(count, items)};
  Status s = wobmth(self, context->parent, selector, static_cast<int32_t>(std::size(sent)), sent);
  GenTableData* t = gentable_data(self);
  if (failed(s) || !t->globals || t->widths.m.ignores_flanks) return s;
  pso_table(self)->building = 0;
  return pso_table_lay_out(self);
}

// Laid out, the table answers the box it takes on one page: its top is its
// reference line, so that what follows goes below all of it.
YOL_METHOD(table_measure) {
  PsoTableData* p = pso_table(self);
  if (!p->laid_out) return wobmth(self, context->parent, selector, count, items);
  TraceGuard trace(self, context, selector);
  p->box = LineBox{};
  p->box.w[lbox::width] = p->box.w[lbox::min_width] = p->width;
  p->box.w[lbox::depth] = p->box.w[lbox::last_baseline] = p->height;
  p->box.w[lbox::tallest] = p->height;
  if (p->placed_before) p->box.w[lbox::flags] = lboxflag::no_leading;
  for (AttributeItem& it : EventItems(count, items))
    if (it.id == attr::line_box_out) answer_ptr(it, &p->box);
  return 0;
}

Status measure_rows(const TableRows& rows, int32_t from, bool panels) {
  for (int32_t k = from; k < rows.count; ++k) {
    if (!rows.rows[k]) continue;
    AttributeItem sent[2] = {item_i32(attr::measure_kind, 0), item_i32(attr::layout_mode, kPanelMode)};
    const Status s = send(rows.rows[k], sel::measure, std::span(sent, panels ? 2 : 1));
    if (failed(s)) return s;
  }
  return 0;
}

// The widest panel, and the height of the table on one page: its panels one
// below the other, a line apart.
void size_of(Object* table, GenTableData* t, PsoTableData* p) {
  TableMeasureData& m = t->widths.m;
  const int32_t panels = std::max(1, m.panel_count);
  const int32_t line = t->document ? pso_line_height(t->document) : 0;
  int64_t height = 0;
  int32_t width = 0;
  for (int32_t k = 0; k < panels; ++k) {
    if (panels > 1) set_panel(t->globals, &m, k, 0, nullptr);
    for (const ColumnSpec* c = m.first_current; c; c = c->next_in_panel) width = std::max(width, c->x + c->width);
    for (int32_t section = section::head; section <= section::foot; ++section)
      height += pso_rows_height(t, section, section == section::body ? pso_first_kept(p) : 0, t->lists[section].count);
    if (k > 0) height += line;
  }
  if (panels > 1) set_panel(t->globals, &m, -1, panelflag::all, nullptr);
  (void)table;
  p->width = width;
  p->height = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX / 2));
}

PsoTableData* table_of(Object* self) { return pso_table(self); }

Status write_double(Object*, PsoTableData& d, AttributeItem& it) {
  d.space_before = it.type == ty::dbl ? it.v.d : item_int(it);
  return 0;
}

constexpr AttributeRow<PsoTableData> kRows[] = {
    YOL_ATTR_I32(space_above, d.space_above),
    YOL_ATTR_I32(space_below, d.space_below),
    YOL_ATTR_I32(placed_state, d.placed_state),
    YOL_ATTR_I32(placed_cursor, d.placed_cursor),
    YOL_ATTR_I32(placement_mark, d.placement_mark),
    YOL_ATTR_ROW(space_before_lines, ty::dbl, it = item_double(it.id, d.space_before), write_double),
    YOL_ATTR_I32(keep_with, d.keep_weight),
    YOL_ATTR_I32(remeasure_cells, d.first_real),
    YOL_ATTR_I32(rendered_on, d.rendered_on),
    YOL_ATTR_I32(x_given, d.x_given),
    YOL_ATTR_I32(resume_pending, d.resume),
    YOL_ATTR_I32(drawn_bottom, d.drawn_bottom),
};
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;

constexpr Method kMethods[] = {
    {sel::new_, table_new, Bind::class_method},
    {sel::row_start, table_row_start, Bind::instance},
    {sel::row_end, table_row_end, Bind::instance},
    {sel::table_end, table_end, Bind::instance},
    {sel::measure, table_measure, Bind::instance},
    {sel::render, psotbl_render, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<PsoTableData, kRows, table_of>);
}  // namespace

PsoTableData* pso_table(Object* table) {
  return reinterpret_cast<PsoTableData*>(reinterpret_cast<char*>(table) + sizeof(Object) + g_offset);
}

bool pso_is_table(Object* object) {
  if (!object || g_offset < 0) return false;
  for (const ClassRecord* c = object->cls; c; c = c->parent)
    if (c->layout && c->layout->name == "PRINTER.TABLE") return true;
  return false;
}

int32_t pso_rows_height(GenTableData* t, int32_t section, int32_t first, int32_t count) {
  const RowList& list = t->lists[section];
  int64_t height = pso_rows_space(t, section, first, count);
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(list.count, int64_t{first} + count));
  for (int32_t k = std::max(0, first); k < end; ++k)
    if (Object* row = list.rows[k]) {
      const GenRowData* r = genrow_data(row);
      height += r->measured[2] + r->measured[3];
    }
  return static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX / 2));
}

int32_t pso_row_space(GenTableData* t, Object* row) {
  const char code = genrow_data(row)->rule_char;
  if (code == '-') {
    const int32_t width = pso_table_rules(t).inner;
    return width > 0 ? width : std::max(1, t->globals ? t->globals->res_y / 72 : 1);
  }
  const bool digit = code >= '1' && code <= '9';
  if (!digit && code != 'b' && code != 'B') return 0;
  const int32_t line = t->document ? pso_line_height(t->document) : 0;
  return digit ? line / 6 * (code - '0') : line;
}

namespace {
// The narrowest widths the table's rows can be wrapped to, summed over its
// columns: it grows only when a row needs more room than the rows before it.
int64_t minimum_total(const GenTableData* t) {
  int64_t total = 0;
  for (const ColumnSpec* c = t->widths.m.columns; c; c = c->next_in_list) total += c->minimum;
  return total;
}

// A streamed table whose later rows hold a word wider than its column (a
// count that gained a digit) lays its columns out again before its next page
// begins, with its first panel, so that no word is broken for want of room;
// the widths otherwise stay, and pages of one table look alike. Columns of a
// width given by the style or the template are not widened.
bool outgrown(const GenTableData* t, const PsoTableData* p) {
  if (!p->laid_out || p->panel != 0 || p->chunk_rows != 0 || minimum_total(t) <= p->minimum_total) return false;
  for (const ColumnSpec* c = t->widths.m.columns; c; c = c->next_in_list) {
    const bool given = c->fixed != 0 || (c->width_text && c->width_text_length > 0);
    if (!given && c->width > 0 && c->minimum > c->content_width) return true;
  }
  return false;
}
}  // namespace

int32_t pso_rows_space(GenTableData* t, int32_t section, int32_t first, int32_t count) {
  const RowList& list = t->lists[section];
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(list.count, int64_t{first} + count));
  int64_t space = 0;
  for (int32_t k = std::max(0, first) + 1; k < end; ++k)
    if (list.rows[k]) space += pso_row_space(t, list.rows[k]);
  return static_cast<int32_t>(std::min<int64_t>(space, INT32_MAX / 2));
}

void pso_table_sections(GenTableData* t) {
  for (int32_t k = 0; k < 3; ++k) t->widths.m.sections[k] = TableRows{t->lists[k].rows, t->lists[k].count};
}

Status pso_table_lay_out(Object* table) {
  GenTableData* t = gentable_data(table);
  PsoTableData* p = pso_table(table);
  TableMeasureData& m = t->widths.m;
  pso_table_sections(t);
  // The columns are laid out once, and again only when a row streamed later
  // needs more room than its column has.
  const bool fresh = !p->laid_out || outgrown(t, p);
  if (fresh) p->measured_rows = 0;
  Status s = fresh ? send(table, sel::calculate_colwidths) : 0;
  if (!failed(s) && fresh) s = send(table, sel::set_x);
  const int32_t panels = std::max(1, m.panel_count);
  for (int32_t k = 0; k < panels && !failed(s); ++k) {
    if (panels > 1) set_panel(t->globals, &m, k, panelflag::mark_edges, nullptr);
    for (int32_t section = section::head; section <= section::foot && !failed(s); ++section)
      s = measure_rows(m.sections[section], section == section::body ? p->measured_rows : 0, panels > 1);
  }
  if (panels > 1) set_panel(t->globals, &m, -1, panelflag::all, nullptr);
  if (failed(s)) return s;
  p->measured_rows = t->lists[section::body].count;
  if (fresh) p->minimum_total = minimum_total(t);
  size_of(table, t, p);
  p->laid_out = 1;
  return 0;
}

Status pso_table_open_columns(Object* table) {
  GenTableData* t = gentable_data(table);
  PsoTableData* p = pso_table(table);
  if (p->columns_open || t->widths.page_columns < 2 || !t->document || !t->globals) return 0;
  const FontData* font = t->widths.m.record ? record_font(t->widths.m.record) : nullptr;
  if (!font) font = static_cast<const FontData*>(t->globals->default_font);
  const int32_t gap = kColumnGapUnits * (font && font->zero_width > 0 ? font->zero_width : 1);
  bool opened = false;
  const Status s = pso_open_table_columns(t->document, t->widths.page_columns, gap, &opened);
  if (failed(s) || !opened) return s;
  p->columns_open = 1;
  return send(table, sel::set_x);
}

Status psotbl(ClassRequest* request) {
  return printer_level_class(request, "TABLE", "TABLE", sizeof(PsoTableData), kTable, kAttributes, &g_offset);
}
