// MEASURED.TROW render: the row's events ("trow", its cells, "row"), a
// spacer or page row before it when its spacing code or the page asks for
// one, and the columns that cells of earlier rows still span when the row
// itself shows none.
#include <cctype>
#include <string>

#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/measured/classes.h"
#include "destinations/measured/document/document.h"
#include "destinations/measured/document/environment.h"
#include "destinations/measured/tables/table_render.h"

namespace {
constexpr int32_t kSpacerTwips = 80;
constexpr int32_t kDigitTwips = 50;

std::string_view section_name(int32_t section) {
  switch (section) {
    case section::head: return "HEAD";
    case section::body: return "BODY";
    case section::foot: return "FOOT";
    default: return "";
  }
}

struct RowRun {
  Object* self;
  GenRowData* r;
  Object* doc;
  MeasuredDocData* d;
  int32_t count;
  AttributeItem* items;
  MeasColumns* columns;
};

// "trow" (or "trow_fake") with the section; a height (a spacer's, or the
// one a cell's style gives the row) reaches the tagset as the measured
// height of an environment around the event.
Status trow_event(const RowRun& w, std::string_view event, std::string_view section, int32_t height) {
  AttributeItem named = item_text(attr::table_section, section);
  if (height <= 0) return meas_fire(w.doc, event, Fire::start, named);
  Status s = send(w.doc, sel::env_start);
  if (failed(s)) return s;
  s = send(w.doc, sel::set_measured, item_i32(attr::height_alias, height));
  if (!failed(s)) s = meas_fire_measured(w.doc, event, Fire::start, std::span(&named, 1));
  const Status ended = send(w.doc, sel::env_end);
  return failed(s) ? s : ended;
}

// The cells of the row, each told the twelve items; the position goes up
// past every cell that showed.
Status render_cells(const RowRun& w, int32_t section, int32_t rule_row, int32_t spacer, int32_t added,
                    int32_t page_row, bool* any_shown) {
  *any_shown = false;
  int32_t position = 1;
  for (int32_t i = 0; i < w.r->cell_count; ++i) {
    const bool last = i == w.r->cell_count - 1;
    AttributeItem items[cellitem::count] = {
        item_i32(0, section),
        item_ptr(0, nullptr),
        item_i32(0, last ? -position : position),
        w.items[rowitem::environment],
        item_ptr(0, w.columns),
        item_i32(0, meas_item_int(w.count, w.items, rowitem::x)),
        w.items[rowitem::table],
        item_obj(0, w.self),
        item_i32(0, rule_row),
        item_i32(0, spacer),
        item_i32(0, added),
        item_i32(0, page_row)};
    const Status s = send(w.r->cells[i], sel::render, std::span(items));
    if (failed(s)) return s;
    if (s != kMeasCellHidden) {
      ++position;
      *any_shown = true;
    }
  }
  return 0;
}

// A spacer or page row before the row.
Status added_row(const RowRun& w, int32_t section, bool page_row, char code) {
  Status s = 0;
  if (page_row) s = trow_event(w, "trow_fake", "HEAD", 0);
  const bool digit = code >= '1' && code <= '9';
  if (!failed(s) && !page_row) {
    const int32_t padding = digit ? (code - '0') * kDigitTwips : kSpacerTwips;
    s = trow_event(w, "trow", section == section::head ? "HEAD" : "", padding);
  }
  bool shown = false;
  if (!failed(s)) s = render_cells(w, section, 0, digit ? 1 : 0, 1, page_row ? 1 : 0, &shown);
  return failed(s) ? s : meas_fire(w.doc, "row", Fire::start);
}

// The height a cell's style gives the row, 0 none.
int32_t explicit_height(const GenRowData* r) {
  for (int32_t i = 0; i < r->cell_count; ++i) {
    const GenCellData* c = gencell_data(r->cells[i]);
    if (!c->style || c->style[envslot::self].type != ty::object) continue;
    const AttributeItem* m = meas_environment_record(c->style[envslot::self].v.obj);
    if (m && m[envslot::height].type == ty::i32 && m[envslot::height].v.i32 > 0) return m[envslot::height].v.i32;
  }
  return 0;
}

// The columns that spans from above still cover, announced as cells.
Status spanned_columns(const RowRun& w) {
  Status s = 0;
  for (size_t k = 0; k < w.columns->size() && !failed(s); ++k) {
    MeasSpan* span = w.columns->at(k);
    if (!span || span->done) continue;
    s = meas_announce_span(w.doc, *span, false);
    if (--span->rows_left <= 0) span->done = 1;
  }
  return s;
}

Status row_render(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  MeasColumns* columns = meas_item_columns(count, items, rowitem::columns);
  if (!columns || count < rowitem::count) return st::bad_item;
  RowRun w{self, r, r->document, meas_doc(r->document), count, items, columns};
  const int32_t section = meas_item_int(count, items, rowitem::section);
  const int32_t kind = meas_item_int(count, items, rowitem::kind);
  AttributeItem overfull = item_i32(attr::overfull, 0);
  const bool page = !failed(send(self, sel::get_attrs, overfull)) && overfull.status == 0 && item_int(overfull) != 0;
  Status s = page ? meas_fire(w.doc, "page", Fire::start) : 0;
  const bool page_row = page || (kind & rowkind::page);
  const char code = r->rule_char;
  const bool digit = code >= '1' && code <= '9';
  if (!failed(s) && (code == 'B' || code == 'b' || (!(kind & rowkind::ignore_digits) && digit) || page_row))
    s = added_row(w, section, page_row, code);
  if (!failed(s)) s = trow_event(w, "trow", section_name(section), explicit_height(r));
  const bool leading = meas_item_int(count, items, rowitem::leading) != 0;
  bool shown = false;
  if (!failed(s)) s = render_cells(w, leading ? -section : section, code == '-' ? 1 : 0, 0, 0, 0, &shown);
  if (!failed(s) && !shown) s = spanned_columns(w);
  columns->free_done();
  return failed(s) ? s : meas_fire(w.doc, "row", Fire::start);
}

constexpr Method kMethods[] = {{sel::render, row_render, Bind::instance}};
}  // namespace

Status meastrow(ClassRequest* request) { return meas_over(request, "genio", "TROW", kMethods); }
