// PRINTER.DOCUMENT's start_page (1047) and page_started (1704): the current
// page finished (what is pending placed, the page drawn and its objects
// released), the next one begun with its number, and the page number and the
// date drawn where their styles put them (the top right unless they say
// otherwise), in the margin when it has room for them, else on the body's
// first or last line.
#include <ctime>
#include <string>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/extended_page.h"
#include "destinations/printer/document/page_start.h"
#include "destinations/printer/document/printed_contents.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/pages/columns.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/page_rules.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/tables/tcell.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "yol/include/yol_services.h"

namespace {
constexpr std::string_view kFakeDate = "1:00pm Saturday, August 3, 1985";

// The date of the page headings, built once a document.
std::string_view heading_date(Object* doc, PsoDocData* d) {
  if (d->date_text.length == 0) {
    std::string text(kFakeDate);
    if (yolv::zbugi("-pso_fake_date") <= 0) {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      char clock[16], rest[64];
      std::strftime(clock, sizeof clock, "%I:%M%p", &local);
      std::strftime(rest, sizeof rest, " %A, %B %d, %Y", &local);
      text = clock;
      if (text[0] == '0') text.erase(0, 1);
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      text += rest;
    }
    set_gen_string(nullptr, doc->pool, &d->date_text, text.data(), size32(text.size()), kNoSplit,
                   genflag::verbatim);
  }
  return {d->date_text.text, static_cast<size_t>(d->date_text.length)};
}

bool option_on(const char* name) {
  int32_t value = 0;
  return !failed(xoptbgt(name, &value)) && value != 0;
}

// The letters a page mark's style gives it (0 when none).
void mark_letters(Object* cell, PageMark* mark) {
  const AttributeItem* style = gencell_data(cell)->style;
  mark->h = style ? gen_slot_letter(style[envslot::horizontal]) : 0;
  mark->v = style ? gen_slot_letter(style[envslot::vertical]) : 0;
}

Status add_mark(Object* doc, Object* cell, const MinipageRecord& m, int32_t x, int32_t y) {
  Status s = send(cell, sel::set_attrs, item_i32(attr::layout_x, x));
  if (!failed(s)) s = send(cell, sel::set_attrs, item_i32(attr::x_given, 1));
  if (!failed(s)) s = send(cell, sel::set_attrs, item_i32(attr::layout_y, y));
  if (!failed(s)) s = send(cell, sel::set_attrs, item_i32(attr::row_positioned, m.sequence));
  GenObjects* list = failed(s) ? nullptr : pso_level_objects(doc);
  if (!failed(s) && (!list || add_gen_obj(list, cell) == 0)) s = st::out_of_memory;
  return s;
}

// The page number and the date, where their styles put them: at the top or
// the bottom of the page, left, centred or right; in the margin when it has
// room for their line, else on the body's first or last line.
Status decorate(Object* doc, PsoDocData* d) {
  const bool number = option_on("NUMBER"), date = option_on("DATE");
  if (!number && !date) return 0;
  PageGlobals* g = d->globals;
  MinipageRecord& m = *current_minipage(g);
  PsoLevel& l = d->levels[g->minipage_depth];
  Object* cells[2] = {nullptr, nullptr};
  LineBox boxes[2]{};
  const std::string page = pso_page_label(d, d->next_page_number - 1);
  Status s = 0;
  // The top right unless the style says otherwise.
  AttributeItem defaults[] = {item_of(attr::text_align, ty::byte), item_of(attr::vertical_align, ty::byte)};
  defaults[0].v.b = 'R';
  defaults[1].v.b = 'T';
  if (date) s = pso_styled_cell(doc, "BodyDate", heading_date(doc, d), &cells[0], &boxes[0], defaults);
  if (!failed(s) && number) s = pso_styled_cell(doc, "PageNo", page, &cells[1], &boxes[1], defaults);
  PageMark marks[2]{};
  for (int k = 0; k < 2; ++k) {
    if (!cells[k]) continue;
    marks[k] = {true, 0, 0, boxes[k].w[lbox::width], boxes[k].w[lbox::ascent], boxes[k].w[lbox::depth]};
    mark_letters(cells[k], &marks[k]);
  }
  const PageMarkArea area{m.width, m.height, g->margins[1], g->margins[3], 2 * std::max(1, g->res_x / 72), l.cursor};
  const PageMarkSpots at = pso_page_mark_spots(marks, area);
  for (int k = 1; k >= 0 && !failed(s); --k) {
    if (!cells[k]) continue;
    // With no room in the top margin they wait for the page's first object.
    if (at.top_taken > 0 && marks[k].v != 'B') {
      l.waiting_marks[k] = cells[k];
      l.waiting_x[k] = at.x[k];
      l.waiting_box.w[lbox::ascent] = std::max(l.waiting_box.w[lbox::ascent], boxes[k].w[lbox::ascent]);
      l.waiting_box.w[lbox::depth] = std::max(l.waiting_box.w[lbox::depth], boxes[k].w[lbox::depth]);
      l.waiting_box.w[lbox::width] = std::max(l.waiting_box.w[lbox::width], boxes[k].w[lbox::width]);
    } else {
      s = add_mark(doc, cells[k], m, at.x[k], at.y[k]);
    }
    if (!failed(s)) cells[k] = nullptr;
  }
  for (Object* c : cells)
    if (c) send(c, sel::release);
  if (failed(s)) return s;
  if (at.bottom_taken > 0) {
    l.bottom_cursor = m.height - at.bottom_taken;
    l.usable_bottom = l.bottom_cursor - pso_line_height(doc) / 6;
  }
  return 0;
}

bool waiting(const PsoLevel& l) { return l.waiting_marks[0] || l.waiting_marks[1]; }

// The waiting marks on the line whose reference line is y.
Status put_waiting(Object* doc, PsoLevel& l, int32_t y) {
  const MinipageRecord& m = *current_minipage(pso_doc(doc)->globals);
  Status s = 0;
  for (int k = 1; k >= 0; --k) {
    Object* cell = l.waiting_marks[k];
    if (!cell) continue;
    l.waiting_marks[k] = nullptr;
    const Status added = failed(s) ? s : add_mark(doc, cell, m, l.waiting_x[k], y);
    if (failed(added)) {
      send(cell, sel::release);
      s = added;
    }
  }
  l.waiting_box = LineBox{};
  return s;
}

// Where a paragraph or caption stands across the region: left, centred or
// right in the room it has, as the cell draws it.
bool extent_of(Object* object, const LineBox& box, int32_t region_width, int32_t* left, int32_t* right) {
  if (!pso_is_cell(object)) return false;
  const GenCellData* c = gencell_data(object);
  const PsoCellData* p = pso_cell(object);
  if (c->first_column) return false;
  const int32_t width = box.w[lbox::width];
  const int32_t room = c->content_width > 0 ? c->content_width : region_width;
  const char j = c->style ? gen_slot_letter(c->style[envslot::horizontal]) : 'L';
  *left = p->x_given ? p->x : p->x + (j == 'R' ? room - width : j == 'C' ? (room - width) / 2 : 0);
  *right = *left + width;
  return true;
}
}  // namespace

Status pso_marks_own_line(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->globals) return 0;
  PsoLevel& l = pso_level(d);
  if (!waiting(l)) return 0;
  const LineBox line = l.waiting_box;
  const Status s = put_waiting(doc, l, l.cursor + line.w[lbox::ascent]);
  l.cursor += line.w[lbox::ascent] + line.w[lbox::depth];
  l.edge = line;
  l.has_edge = 1;
  return s;
}

Status pso_marks_at(Object* doc, int32_t y) {
  PsoDocData* d = pso_doc(doc);
  if (!d->globals) return 0;
  return put_waiting(doc, pso_level(d), y);
}

Status pso_marks_beside(Object* doc, Object* object, const LineBox& box, bool* beside) {
  *beside = false;
  PsoDocData* d = pso_doc(doc);
  if (!d->globals) return 0;
  PsoLevel& l = pso_level(d);
  if (!waiting(l) || box.w[lbox::width] == 0) return 0;
  const MinipageRecord& m = *current_minipage(d->globals);
  int32_t left = 0, right = 0;
  bool apart = extent_of(object, box, m.width, &left, &right) &&
               l.waiting_box.w[lbox::ascent] <= box.w[lbox::ascent];
  const int32_t gap = 2 * std::max(1, d->globals->res_x / 72);
  for (int k = 0; k < 2 && apart; ++k) {
    if (!l.waiting_marks[k]) continue;
    const LineBox* mark = &gencell_data(l.waiting_marks[k])->box;
    const int32_t x = l.waiting_x[k];
    apart = x + mark->w[lbox::width] + gap <= left || x >= right + gap;
  }
  if (!apart) return pso_marks_own_line(doc);
  *beside = true;
  return 0;
}

namespace {
// A fresh page on the current level.
void fresh_level(PsoDocData* d, MinipageRecord& m) {
  PsoLevel& l = pso_level(d);
  l.cursor = l.usable_bottom = l.bottom_cursor = 0;
  l.real_items = 0;
  l.first_real_set = l.saved_cursor = 0;
  l.has_edge = 0;
  l.placed = 0;
  l.carried_space = 0.0;
  l.carried_kind = 0;
  l.page_begun = 0;
  l.initial_height = m.height / 2;
  d->extended_done = 0;
}

// The current page drawn and its objects released; true when it was drawn.
Status finish_page(Object* doc, PsoDocData* d, bool* drawn) {
  PsoLevel& l = pso_level(d);
  const MinipageRecord& m = *current_minipage(d->globals);
  Status s = pso_marks_own_line(doc);
  if (!failed(s) && (l.real_items > 0 || (m.objects && m.objects->count > 0))) {
    s = pso_render_page(doc, renderflag::final);
    if (s == kResumePending) s = 0;
  }
  l.real_items = 0;
  if (!failed(s)) s = pso_release_level(doc);
  *drawn = l.begun != 0;
  return s;
}

// A full column goes on in the next one; *left says the columns were left
// for the page.
Status next_column(Object* doc, PsoDocData* d, bool* left) {
  PageGlobals* g = d->globals;
  const int32_t depth = g->minipage_depth;
  const Status s = pso_next_column(doc, left);
  if (failed(s) || *left || g->minipage_depth != depth) {
    *left = !failed(s);
    return s;
  }
  MinipageRecord& m = *current_minipage(g);
  m.sequence = ++g->minipage_sequence;
  PsoLevel& l = d->levels[depth];
  l.begun = l.erased = l.rendered = 0;
  fresh_level(d, m);
  return 0;
}

// A full text column of a table goes on in the table's next column.
Status next_table_column(Object* doc, PsoDocData* d) {
  PageGlobals* g = d->globals;
  const int32_t depth = g->minipage_depth;
  const Status s = pso_next_table_column(doc);
  if (failed(s) || g->minipage_depth != depth) return s;
  MinipageRecord& m = *current_minipage(g);
  m.sequence = ++g->minipage_sequence;
  PsoLevel& l = d->levels[depth];
  l.begun = l.erased = l.rendered = 0;
  fresh_level(d, m);
  return 0;
}

Status next_page(Object* doc, PsoDocData* d, bool* left) {
  if (d->pre_text != 2) d->pre_text = 0;
  bool drawn = false;
  Status s = finish_page(doc, d, &drawn);
  if (failed(s)) return s;
  PageGlobals* g = d->globals;
  if (d->levels[g->minipage_depth].column) return next_column(doc, d, left);
  if (d->levels[g->minipage_depth].table_column) return next_table_column(doc, d);
  // A region above the page that has nowhere to go on continues on the next
  // sheet rather than over what it drew.
  const bool page = g->minipage_depth == 0;
  if (!page) s = pso_region_overflow(doc);
  if (failed(s)) return s;
  MinipageRecord& m = *current_minipage(g);
  const bool numbered = page && (drawn || d->page_number_due);
  if (drawn && page) s = pso_next_physical_page(doc);
  m.sequence = ++g->minipage_sequence;
  if (numbered) ++d->next_page_number;
  d->page_number_due = 0;
  fresh_level(d, m);
  if (!failed(s)) s = page ? decorate(doc, d) : pso_extended_label(doc);
  return s;
}

// The current page's extension: drawn and released, then its level begins
// again on the next sheet (or in the next column) under the same number.
Status continue_page(Object* doc, PsoDocData* d) {
  bool drawn = false, left = false;
  Status s = finish_page(doc, d, &drawn);
  if (failed(s)) return s;
  PageGlobals* g = d->globals;
  if (d->levels[g->minipage_depth].column) return next_column(doc, d, &left);
  if (d->levels[g->minipage_depth].table_column) return next_table_column(doc, d);
  MinipageRecord& m = *current_minipage(g);
  if (g->minipage_depth > 0) s = pso_region_overflow(doc);
  else if (drawn) s = pso_next_physical_page(doc);
  m.sequence = ++g->minipage_sequence;
  d->page_number_due = 0;
  fresh_level(d, m);
  return s;
}

void answer(int32_t count, AttributeItem* items, int16_t id, int32_t value) {
  if (AttributeItem* it = gen_find_item(count, items, id)) *it = item_i32(id, value);
}

Status start_page(Object* doc, PsoDocData* d, int32_t count, AttributeItem* items) {
  bool begin_only = gen_int_of(count, items, attr::closing_page) != 0 || d->page_break_wanted;
  d->initialised = 1;
  PsoLevel& l = pso_level(d);
  Status s = 0;
  bool only_begun = false, left = false;
  if (l.page_begun) {
    only_begun = begin_only;
    if (!begin_only) s = next_page(doc, d, &left);
  } else {
    const int32_t kept = d->placement_state;
    d->placement_state = placestate::caption;
    if (!d->implicit_running) s = pso_place(doc, nullptr, 0);
    d->placement_state = kept;
    if (!failed(s)) s = pso_page_footnote(doc);
    if (!failed(s) && begin_only) {
      bool drawn = false;
      s = finish_page(doc, d, &drawn);
      l.page_begun = 1;
      only_begun = true;
    } else if (!failed(s)) {
      s = next_page(doc, d, &left);
    }
  }
  const int32_t depth = d->globals->minipage_depth;
  answer(count, items, attr::closing_page, only_begun || left ? 1 : 0);
  answer(count, items, attr::system_titles_due, depth == 0 ? 1 : 0);
  // The printed contents pages carry no procedure's titles.
  const PsoLevel& now = d->levels[depth];
  answer(count, items, attr::proc_titles_due, now.column || now.table_column || d->pre_text == 2 ? 0 : 1);
  return s;
}
}  // namespace

Status pso_continue_page(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  return d->globals ? continue_page(doc, d) : 0;
}

Status psodoc_start_page(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  d->start_page_running = 1;
  const Status s = start_page(self, d, count, items);
  d->start_page_running = 0;
  return gen_frame(&d->failed, s);
}

// After the titles of a page: what is pending placed; the first time the
// initial height of the page becomes most of what is left.
Status psodoc_page_started(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                           AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  Status s = 0;
  const bool decorations = gen_int_of(count, items, attr::page_decorations) != 0;
  if (!decorations) {
    d->placement_state = placestate::caption;
    s = pso_top_captions(self);
  }
  if (!failed(s)) s = pso_place(self, nullptr, 0);
  if (!failed(s) && decorations) s = pso_open_columns(self);
  if (!failed(s) && !decorations) {
    PsoLevel& l = pso_level(d);
    const MinipageRecord& m = *current_minipage(d->globals);
    l.initial_height = static_cast<int32_t>(0.95 * (pso_usable_bottom(l, m) - l.cursor));
    d->placement_state = placestate::normal;
  }
  return gen_frame(&d->failed, s);
}
