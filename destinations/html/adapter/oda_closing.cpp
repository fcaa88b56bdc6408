// HTML.ODA: ending the output and the run. `end_output` flushes the contents
// and pages files after the generic adapter's end; `end_run` writes pending
// footnotes and flushes every file; `term` does the same and, when body files
// are switched, closes the current one. Each answers its first failure, so a
// caller learns of a file that could not be written.
#include <span>

#include "destinations/html/adapter/oda.h"

namespace {
constexpr int32_t kBodyFile = 1;  // the body's kind in file notices

Status first_of(Status first, Status next) { return failed(first) ? first : next; }

bool body_open(const HtmlOdaData* h) {
  if (!h->body) return false;
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  return !failed(send(h->body, sel::get_attrs, open)) && item_int(open) != 0;
}

std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, static_cast<size_t>(count > 0 ? count : 0));
}

// Footnotes of the page still open, then the run's end to the generic level
// and to the contents and pages files; every step runs, the first failure is
// the answer. A closed body has nothing to end.
Status end_run_all(Object* self, ClassRecord* context, HtmlOdaData* h) {
  if (!body_open(h)) return 0;
  if (h->page_has_output) {
    if (Status s = send(self, sel::system_titles, item_i32(0, 1)); failed(s)) return s;
  }
  Status first = send_to(self, context->parent, sel::end_run);
  if (h->contents) first = first_of(first, send(h->contents, sel::end_run));
  if (h->pages) first = first_of(first, send(h->pages, sel::end_run));
  return first;
}

// The body file switched last is complete: its end is written and it is
// closed (and announced closed when its stream wrote something).
Status close_switched_body(HtmlOdaData* h) {
  if (h->new_file_mode == 0 || !h->page_has_output || !h->body) return 0;
  if (!body_open(h)) return 0;
  return oda_close_document(h->body, kBodyFile);
}
}  // namespace

Status htmoda_end_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  Status first = send_to(self, context->parent, sel::end_output, given(count, items));
  if (h->contents) first = first_of(first, send(h->contents, sel::flush_buf));
  if (h->pages) first = first_of(first, send(h->pages, sel::flush_buf));
  return first;
}

Status htmoda_end_run(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return end_run_all(self, context, html_oda(self));
}

Status htmoda_term(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  Status first = end_run_all(self, context, h);
  if (Status s = close_switched_body(h); failed(s)) return first_of(first, s);
  return first_of(first, send_to(self, context->parent, sel::term, given(count, items)));
}
