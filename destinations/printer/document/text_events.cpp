// PRINTER.DOCUMENT's text events (text_events.h).
#include "destinations/printer/document/text_events.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/pdf_marks.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/tables/tcell.h"

#include "host/core/narrowing.h"

Status pso_new_cell(Object* doc, Object** cell, int32_t count, AttributeItem* items) {
  DocumentData* g = gendoc_data(doc);
  AttributeItem made[] = {item_ptr(attr::page_globals, g->globals), item_obj(attr::document, doc)};
  *cell = nullptr;
  Status s = host_new_inst("printer", "tcell", cell, nullptr, 2, made);
  if (failed(s) || !*cell) return failed(s) ? s : st::out_of_memory;
  AttributeItem start[] = {item_obj(attr::environment, g->environment), gen_record_item(attr::resolved, g->record),
                           gen_continue(count, items)};
  s = send(*cell, sel::cell_start, std::span(start));
  // A paragraph's lines take the width of the region it is made in.
  if (!failed(s)) s = send(*cell, sel::set_attrs, item_i32(attr::default_width, current_minipage(g->globals)->width));
  if (failed(s)) {
    send(*cell, sel::release);
    *cell = nullptr;
  }
  return s;
}

Status pso_ensure_page(Object* doc) { return pso_doc(doc)->initialised ? 0 : pso_request_page(doc); }

namespace {
// The engine's line break at the end of a cell's text.
Status put_break(Object* cell) {
  static constexpr char kBreak[] = {esc::introducer, esc::line_break};
  return send(cell, sel::put_string, item_text(0, std::string_view(kBreak, 2)),
              item_i32(attr::blank_mode, genflag::verbatim));
}

// Space before an element: none at the top of a page; lines that must fit
// together go to the next page when they do not.
Status spacing(Object* doc, PsoDocData* d, const ev::paragraph_start& in) {
  const PsoLevel& l = pso_level(d);
  const int32_t before = l.real_items > 0 ? in.ts.i32() : 0;
  const int32_t lines = d->paragraph ? 0 : in.page_setting_2.i32();
  if (before != 0) send(doc, sel::vspace, item_double(attr::extra_lines, before));
  if (lines <= 0) return 0;
  if (failed(pso_place(doc, nullptr, 0))) return 0;
  const PsoLevel& now = pso_level(d);
  const MinipageRecord& m = *current_minipage(d->globals);
  const int64_t needed = static_cast<int64_t>(pso_line_height(doc)) * lines;
  if (now.cursor + needed > pso_usable_bottom(now, m)) send(doc, sel::implicit_newpage, item_i32(attr::access, 1));
  return 0;
}
}  // namespace

Status pso_styled_cell(Object* doc, std::string_view element, std::string_view text, Object** cell, LineBox* box,
                       std::span<AttributeItem> defaults) {
  *cell = nullptr;
  AttributeItem start[] = {item_text(attr::style, element),
                           gen_continue(size32(defaults.size()), defaults.data())};
  Status s = send(doc, sel::env_start, std::span(start, defaults.empty() ? 1 : 2));
  if (failed(s)) return s;
  s = pso_new_cell(doc, cell, 0, nullptr);
  if (!failed(s)) s = send(*cell, sel::put_string, item_text(0, text));
  if (!failed(s)) s = send(*cell, sel::cell_end);
  AttributeItem out = item_ptr(attr::line_box_out, nullptr);
  if (!failed(s)) s = send(*cell, sel::measure, out, item_i32(attr::measure_kind, 1));
  if (!failed(s) && out.type == ty::pointer && out.v.ptr) *box = *static_cast<const LineBox*>(out.v.ptr);
  const Status closed = send(doc, sel::env_end);
  if (!failed(s)) s = closed;
  if (failed(s) && *cell) {
    send(*cell, sel::release);
    *cell = nullptr;
  }
  return s;
}

YOL_METHOD(psodoc_paragraph_start) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  Status s = pso_ensure_page(self);
  if (!failed(s)) spacing(self, d, ev::read<ev::paragraph_start>(count, items));
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  Object* cell = nullptr;
  if (!failed(s)) s = pso_new_cell(self, &cell, count, items);
  if (!failed(s)) {
    send(cell, sel::set_attrs, item_obj(attr::object_owner, d->paragraph));
    d->paragraph = cell;
  }
  return gen_frame(&d->failed, s);
}

YOL_METHOD(psodoc_paragraph_end) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  Status s = 0;
  if (Object* cell = d->paragraph) {
    AttributeItem outer = item_obj_out(attr::object_owner);
    send(cell, sel::get_attrs, outer);
    d->paragraph = outer.type == ty::object ? outer.v.obj : nullptr;
    send(cell, sel::set_attrs, item_obj(attr::object_owner, nullptr));
    s = wobmth(cell, nullptr, sel::cell_end, count, items);
    const bool bottom = (pso_cell(cell)->marks & cellmark::never_split) != 0;
    if (!failed(s)) s = pso_place(self, cell, bottom ? placeflag::bottom : 0);
    else send(cell, sel::release);
    const int32_t after = ev::read<ev::paragraph_end>(count, items).caption_value.i32();
    if (!failed(s) && after != 0) send(self, sel::vspace, item_double(attr::extra_lines, after));
  }
  const Status parent = wobmth(self, context->parent, selector, count, items);
  return gen_frame(&d->failed, failed(s) ? s : parent);
}

YOL_METHOD(psodoc_put_string) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  Object* into = d->paragraph ? d->paragraph : d->cell;  // a table cell being built takes it otherwise
  if (!into) return 0;
  Status s = wobmth(into, nullptr, sel::put_string, count, items);
  // A text that ends its line (a listing's) is followed by a line break.
  if (!failed(s) && gen_int_of(count, items, attr::end_line, 0) != 0) s = put_break(into);
  return s;
}

// Styled text: the text goes into the current paragraph, one made for it
// when there is none.
YOL_METHOD(psodoc_format_text) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  std::string_view text = Items(count, items).text(attr::cell_text);
  if (text.empty() && count > 0 && items[0].type == ty::text) text = items[0].text_view();
  if (text.empty()) return 0;
  if (!d->paragraph && d->cell) return send(d->cell, sel::put_string, item_text(0, text));
  const bool own = d->paragraph == nullptr;
  Status s = own ? send(self, sel::paragraph_start) : 0;
  if (!failed(s) && d->paragraph) s = send(d->paragraph, sel::put_string, item_text(0, text));
  if (own) {
    const Status ended = send(self, sel::paragraph_end);
    if (!failed(s)) s = ended;
  }
  return s;
}

YOL_METHOD(psodoc_break_line) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  return d->paragraph ? put_break(d->paragraph) : 0;
}

// Space is carried, not added up: the larger amount stands until the next
// object is placed.
YOL_METHOD(psodoc_vspace) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  PsoLevel& l = pso_level(d);
  if (l.real_items == -2) return 0;
  const AttributeItem* amount = gen_find_item(count, items, attr::extra_lines);
  if (!amount) return gen_frame(&d->failed, pso_place(self, nullptr, placeflag::final_flush));
  if (l.carried_kind > 1) return 0;
  const double lines = amount->type == ty::dbl ? amount->v.d : gen_item_int(*amount);
  if (std::abs(lines) > std::abs(l.carried_space)) l.carried_space = lines;
  l.carried_kind = gen_int_of(count, items, attr::vspace_kind, 1) + 1;
  return 0;
}

// A named destination where the next object goes, in pdfmark output; the
// device's failure is the event's.
Status psodoc_document_ref(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                           AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  PageGlobals* g = d->globals;
  if (!g || !(g->flags & psoopt::pdf_marks) || count < 1 || items[0].type != ty::text) return 0;
  constexpr size_t kMarkText = 256;
  const std::string_view name = items[0].text_view().substr(0, kMarkText);
  if (name.empty()) return 0;
  const MinipageRecord& m = *current_minipage(g);
  return gen_frame(&d->failed, pdf_dest_mark(g, name, m.left, m.top + d->levels[g->minipage_depth].cursor));
}

// The marks the engine breaks a line at and keeps a blank unbroken with.
Status psodoc_get_mark(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  (void)self;
  if (count < 1) return 0;
  static constexpr char kSplit[] = {esc::introducer, esc::line_break};
  static constexpr char kSpace[] = {esc::introducer, esc::hard_space};
  items[0] = item_text(items[0].id, std::string_view(selector == sel::get_split ? kSplit : kSpace, 2));
  return 0;
}

namespace {
// The target goes between quotes in the link's style: a quote in it is
// doubled, so that it ends neither the quoted text nor the style.
void quoted(std::string_view text, std::string* out) {
  for (char c : text) {
    if (c == '\'') *out += c;
    *out += c;
  }
}
}  // namespace

// A link: its text between the link's start and end escapes, put into the
// current paragraph; the target as given, ":" before it when asked, and the
// fragment after "#".
Status psodoc_href(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (count < 2 || items[0].type != ty::text || items[1].type != ty::text) return st::bad_item;
  const std::string_view fragment = Items(count - 2, items + 2).text(attr::transfer);
  std::string link(1, esc::introducer);
  link += "S={url='";
  if (gen_int_of(count - 2, items + 2, attr::no_base_url) != 0) link += ':';
  quoted(items[1].text_view(), &link);
  if (!fragment.empty()) {
    link += '#';
    quoted(fragment, &link);
  }
  link += "'}";
  link += items[0].text_view();
  link += esc::introducer;
  link += "S={}";
  return send(self, sel::put_string, item_text(0, link), item_i32(attr::blank_mode, genflag::verbatim));
}
