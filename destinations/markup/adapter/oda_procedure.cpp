// MARKUP.ODA: a procedure's output bracketed by `init` and `term`, and the
// run's end. `term` and `end_run` answer their first failure; `term` cleans
// up and hands on to the parent level whatever failed before, so that the
// adapter never stays inside a procedure that has ended.
#include <span>
#include <string>

#include "destinations/markup/adapter/oda.h"
#include "host/parsing/expressions.h"
#include "host/core/log.h"
#include "host/core/tasks.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kContinuationDepth = 16;  // nested item lists followed at most

Status first_of(Status first, Status next) { return failed(first) ? first : next; }

std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, static_cast<size_t>(count > 0 ? count : 0));
}

// The text of the last item 138, following nested lists (174).
void procedure_name(std::span<AttributeItem> in, std::string* name, int32_t depth = 0) {
  for (AttributeItem& it : in) {
    if (it.id == attr::continuation && it.type == ty::list && depth < kContinuationDepth)
      procedure_name(std::span(it.p.items, it.v.counted.len), name, depth + 1);
    else if (it.id == attr::name && it.type == ty::text)
      *name = std::string(it.text_view());
  }
}

bool body_open(MarkupOdaData* d) {
  if (!d->document) return false;
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  return !failed(send(d->document, sel::get_attrs, open)) && item_int(open) != 0;
}

// Footnotes of the open page, then the run's end to the body, contents and
// pages documents; every document is ended, the first failure is the answer.
Status end_documents(Object* self, MarkupOdaData* d) {
  if (!body_open(d)) return 0;
  if (d->page_open) {
    if (Status s = send(self, sel::system_titles, item_i32(0, 1), item_i32(0, 0)); failed(s)) return s;
  }
  Status first = 0;
  for (MarkupFile kind : {MarkupFile::body, MarkupFile::contents, MarkupFile::pages})
    if (Object* doc = markup_oda_file(d, kind)) first = first_of(first, send(doc, sel::end_run));
  return first;
}

// The contents levels still open, the procedure's branch and the procedure.
Status end_procedure_events(MarkupOdaData* d) {
  Object* body = d->document;
  if (!body) return 0;
  Status s = 0;
  for (; !failed(s) && d->contents_depth > 1; --d->contents_depth)
    s = send(body, sel::event_out, item_i32(0, mupevent::branch), item_i32(attr::contents_depth, d->contents_depth),
             item_i32(attr::finish, 1));
  if (!failed(s) && d->contents_depth == 1)
    s = send(body, sel::event_out, item_i32(0, mupevent::proc_branch), item_i32(attr::contents_depth, 1),
             item_i32(attr::finish, 1));
  if (failed(s)) return s;
  return send(body, sel::event_out, item_i32(0, mupevent::proc), item_i32(attr::event_current_style, 1),
              item_i32(attr::finish, 1), item_i32(attr::event_stack_handling, 0));
}

// The body file of a split destination ends with its procedure.
Status close_split_body(Object* self, MarkupOdaData* d) {
  if (d->newfile == 0 || !d->page_open || !body_open(d)) return 0;
  return markup_close_document(self, d->document, 1, 0);
}
}  // namespace

YOL_METHOD(mupoda_init) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  std::string name;
  procedure_name(given(count, items), &name);
  d->output_on_page = 0;
  d->in_procedure = 1;
  if (d->document) {
    if (d->newfile != 0) {
      if (Status s = send(self, sel::new_body, item_i32(0, d->newfile)); failed(s)) {
        xprrlog(0, s);
        xpmlog(580, 512, {std::string(d->oda.destination_name)});
        return st::reported;
      }
    }
    Status s = send(d->document, sel::event_out, item_i32(0, mupevent::proc),
                    item_i32(attr::event_current_style, 1), item_text(attr::name, name));
    if (failed(s)) {
      xprrlog(0, s);
      return s;
    }
  }
  if (!d->page_waiting) d->page_waiting = d->page_open;
  d->page_open = d->title_started_page = 0;
  Status s = send_to(self, context->parent, sel::init, given(count, items));
  if (failed(s)) xprrlog(0, s);
  return s;
}

YOL_METHOD(mupoda_term) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  Status first = end_documents(self, d);
  first = first_of(first, end_procedure_events(d));
  first = first_of(first, close_split_body(self, d));
  // The procedure's expression work ends with it. The host's sub-contexts
  // keep no per-procedure work areas of their own to release.
  if (d->expression_context && xytrhdl(d->expression_context) && d->expression_context->pool)
    first = first_of(first, xowrinit(d->expression_context->pool));
  Status parent = send_to(self, context->parent, sel::term, given(count, items));
  if (!failed(parent)) d->in_procedure = 0;
  return first_of(first, parent);
}

YOL_METHOD(mupoda_end_run) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  return end_documents(self, markup_oda(self));
}
