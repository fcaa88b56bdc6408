// PRINTER.ODA's new_page (948): when a page request begins a page of the
// printer document and what a new page carries (system titles, procedure
// titles, by-line), when an explicit page break is skipped or forced, the
// page-now kinds that leave a page blank, and an open layout, where a page
// request becomes a new region instead.
#include <string_view>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/adapter/oda.h"
#include "destinations/printer/document/document.h"
#include "yol/include/yol_services.h"

namespace {
// Page-now kinds (attribute 3192 of the open request).
namespace pagenow {
constexpr int32_t none = 0;
constexpr int32_t page = 2704;
constexpr int32_t even_blank = 3194;  // a page begun even-numbered is left blank
constexpr int32_t odd_blank = 3195;   // a page begun odd-numbered is left blank
constexpr int32_t one_blank = 3242;   // one blank page, then a page
}  // namespace pagenow

constexpr int32_t kGraphSegmentView = 1;
constexpr int32_t kNewBodyEveryPage = 3;
// The text of a blank page: a line break that takes a whole page.
constexpr char kBlankPage[] = {3, '1', 'x'};

// What a page request asked.
struct PageRequest {
  bool terminating, begin_only, titles, replay, force, break_now, deferred, forced_by_graph = false;
  int32_t kind, position;
};

PageRequest read_request(int32_t count, AttributeItem* items) {
  const EventItems in(count, items);
  return {in.flag(attr::terminating), in.flag(attr::closing_page),    in.flag(attr::page_begin, true),
          in.flag(attr::break_request), in.flag(attr::page_eject),    in.flag(attr::break_now),
          in.flag(attr::graph_deferred), false,                       in.i32(attr::break_option, pagenow::none),
          in.i32(attr::title_position, 0)};
}

int32_t page_number(Object* document) {
  AttributeItem n = item_i32(attr::current_page_number, 0);
  return failed(send(document, sel::get_attrs, n)) ? 0 : item_int(n);
}

// A graph segment's page request: deferred while pages are recorded or a
// layout is open, else forced for the titles decision.
void graph_rule(const PsoOdaData* d, const PageGlobals* g, const PsoDocData* doc, PageRequest* r) {
  if (d->view_kind != kGraphSegmentView || r->begin_only) return;
  if ((doc && doc->page_of_active) || (g && g->layout_open)) r->deferred = true;
  else r->forced_by_graph = true;
}

// The document's answers to its page start.
struct PageAnswers {
  bool only_begun, titles_due, proc_titles_due;
};

Status start_page(Object* self, PsoOdaData* d, const PageRequest& r, PageAnswers* out) {
  AttributeItem items[] = {item_i32(attr::closing_page, r.begin_only ? 1 : 0),
                           item_i32(attr::break_now, r.break_now || r.force ? 1 : 0),
                           item_i32(attr::page_eject, r.force ? 1 : 0), item_i32(attr::system_titles_due, 0),
                           item_i32(attr::proc_titles_due, 0)};
  Status s = send(d->document, sel::start_page, std::span(items));
  if (failed(s)) return s;
  *out = {item_int(items[0]) != 0, item_int(items[3]) != 0, item_int(items[4]) != 0};
  if (r.replay) return 0;
  s = send(self, sel::make_ref, item_i32(attr::advance_number, d->reference_made ? 0 : 1));
  d->reference_made = 1;
  return s;
}

// What a begun page carries: system titles and footnotes, procedure titles
// and the by-line.
Status titles(Object* self, PsoOdaData* d, const PageRequest& r, const PageAnswers& a, bool skip) {
  const PageGlobals* g = static_cast<const PageGlobals*>(d->page_globals);
  const PsoDocData* doc = pso_doc(d->document);
  const int32_t asked = g ? g->printer_columns : 0;
  const bool columns_settled = asked == doc->columns_in_effect || (asked <= 1 && doc->columns_in_effect == 0);
  if ((r.force || r.forced_by_graph) && (columns_settled || doc->producing)) return 0;
  d->initialised = 1;
  Status s = 0;
  if (r.titles && a.titles_due) {
    if (!r.deferred) s = send(self, sel::system_titles, item_i32(attr::positional, 1));
    if (!failed(s) && !r.deferred) s = send(self, sel::system_titles, item_i32(attr::positional, 0));
    if (!failed(s)) s = send(d->document, sel::page_started, item_i32(attr::page_decorations, 1));
  }
  if (!failed(s) && a.proc_titles_due) {
    if (r.titles)
      s = send(self, sel::new_title, item_i32(attr::break_request, r.replay ? 1 : 0), item_i32(attr::printer_title, 1),
               item_i32(attr::title_position, r.position));
    if (!failed(s)) s = send(self, sel::byline);
  }
  if (!failed(s) && (r.replay || !skip)) s = send(d->document, sel::page_started);
  return s;
}

// One page start, from the decision to skip it on.
Status begin_page(Object* self, PsoOdaData* d, const PageRequest& r, bool skip) {
  PsoDocData* doc = pso_doc(d->document);
  Status s = 0;
  const bool skipped = skip && d->initialised && !r.replay;
  if (skipped) {
    // The explicit page break is skipped: what is pending is drawn and space stands in for the page.
    s = send(d->document, sel::flush);
    if (!failed(s) && r.kind && d->newfile == kNewBodyEveryPage)
      s = send(self, sel::new_body, item_i32(attr::positional, kNewBodyEveryPage));
    const MinipageRecord* m = doc->globals ? current_minipage(doc->globals) : nullptr;
    if (!failed(s) && m && ((m->objects && m->objects->count > 0) || pso_level(doc).begun))
      s = send(d->document, sel::vspace);
    if (!failed(s) && r.begin_only) s = send(self, sel::byline, item_i32(attr::clear_first, 1));
    return s;
  }
  if (!r.replay && !r.begin_only && d->newfile == kNewBodyEveryPage)
    s = send(self, sel::new_body, item_i32(attr::positional, kNewBodyEveryPage), item_i32(attr::link_only, 1));
  PageAnswers a{};
  if (!failed(s)) s = start_page(self, d, r, &a);
  if (failed(s)) return s;
  if (a.only_begun) return r.replay ? 0 : send(self, sel::byline, item_i32(attr::clear_first, 1));
  return titles(self, d, r, a, skip);
}

// The page request inside an open layout: without a page-now kind and
// without skipping, the output goes on in a new region.
Status in_layout(PsoOdaData* d, const PageRequest& r, bool skip, bool* closed, bool* done) {
  if (r.kind) {
    *closed = true;
    return send(d->document, sel::layout_end, item_i32(attr::suspend_layout, 1));
  }
  if (r.replay || r.begin_only || skip) return 0;
  *done = true;
  return send(d->document, sel::region, item_i32(attr::break_request, 1));
}

// A page the page flow asks for inside an open layout: the layout's current
// region and table are set aside while the page begins, and the object
// being produced with them, so that the page's titles go onto the page.
struct LayoutHold {
  Object* region = nullptr;
  Object* table = nullptr;
  int32_t producing = 0;
  bool held = false;
};

Object* take_object(Object* document, int16_t id) {
  AttributeItem it = item_obj_out(id);
  if (failed(send(document, sel::get_attrs, it)) || it.type != ty::object) return nullptr;
  send(document, sel::set_attrs, item_obj(id, nullptr));
  return it.v.obj;
}

LayoutHold hold_layout(Object* document, PsoDocData* doc) {
  LayoutHold h;
  h.held = true;
  h.region = take_object(document, attr::current_cell);
  h.table = take_object(document, attr::current_table);
  h.producing = doc->producing;
  doc->producing = 0;
  return h;
}

void restore_layout(Object* document, PsoDocData* doc, const LayoutHold& h) {
  if (!h.held) return;
  if (h.region) send(document, sel::set_attrs, item_obj(attr::current_cell, h.region));
  if (h.table) send(document, sel::set_attrs, item_obj(attr::current_table, h.table));
  doc->producing = h.producing;
}

Status new_page(Object* self, PsoOdaData* d, int32_t count, AttributeItem* items) {
  PageRequest r = read_request(count, items);
  const PageGlobals* g = static_cast<const PageGlobals*>(d->page_globals);
  PsoDocData* doc = pso_doc(d->document);
  bool skip = yolv::zbugi("-pso_skip_explicit") > 0 || d->startpage < 1;
  bool closed = false, done = false;
  Status s = g && g->layout_open ? in_layout(d, r, skip, &closed, &done) : 0;
  const LayoutHold hold = g && g->layout_open && r.replay && !r.kind ? hold_layout(d->document, doc) : LayoutHold{};
  graph_rule(d, g, doc, &r);
  if (!failed(s) && !done && r.terminating) {
    s = send(self, sel::byline, item_i32(attr::clear_first, 1));
    done = true;
  }
  if (!failed(s) && !done) {
    if (r.force && d->startpage == -1) r.force = false;
    else if (r.force) skip = false;
    int32_t remembered = page_number(d->document);
    if (r.begin_only && r.kind) {
      d->pending_kind = r.kind, d->pending_kind_page = remembered;
    } else if (!r.begin_only && !r.kind && d->pending_kind) {
      r.kind = d->pending_kind, remembered = d->pending_kind_page;
      d->pending_kind = d->pending_kind_page = 0;
    }
    // Every kind asks for one blank page at most: a document whose page
    // start gave no new number would otherwise be asked for blank pages
    // without end.
    if (!r.replay && !r.begin_only) psooda_keep_label(self, d);
    s = begin_page(self, d, r, skip);
    if (!failed(s) && !r.begin_only && pso_leave_blank(r.kind, page_number(d->document), remembered)) {
      s = send(d->document, sel::format_paragraph, item_text(attr::into_set, std::string_view(kBlankPage, 3)));
      if (r.kind == pagenow::one_blank) r.kind = pagenow::page;
      if (!failed(s)) s = begin_page(self, d, r, skip);
    }
    // A new body's destination goes where its output begins: after its page start.
    if (!failed(s) && !r.replay && !r.begin_only) s = psooda_label_step(self, d);
  }
  if (!failed(s) && closed) s = send(d->document, sel::layout_start, item_i32(attr::resume_layout, 1));
  restore_layout(d->document, doc, hold);
  return s;
}
}  // namespace

bool pso_leave_blank(int32_t kind, int32_t page, int32_t remembered) {
  if (kind == pagenow::none || kind == pagenow::page) return false;
  return kind == pagenow::one_blank || page == remembered || (kind == pagenow::even_blank && page % 2 == 0) ||
         (kind == pagenow::odd_blank && page % 2 != 0);
}

Status psooda_new_page(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  if (failed(s) || !d->document) return s;
  return psooda_tail(new_page(self, d, count, items));
}
