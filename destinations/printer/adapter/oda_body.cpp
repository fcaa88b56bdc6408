// PRINTER.ODA's init, setup and new_body: where a new document body begins
// (the new-body mode of the open request), and the passing on to the generic
// adapter.
#include <cctype>
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/adapter/oda.h"
#include "destinations/printer/document/document.h"
#include "host/core/log.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"

namespace {
std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, items && count > 0 ? static_cast<size_t>(count) : 0);
}

// A new body when the adapter's mode is the one that asks; a failure is
// logged once and reported.
Status body_for(Object* self, int32_t mode) {
  if (pso_oda(self)->newfile != mode) return 0;
  Status s = send(self, sel::new_body, item_i32(attr::positional, mode));
  if (!failed(s)) return s;
  if (!status_is(s, st::reported)) xprrlog(0, s);
  return st::reported;
}

// Nothing has been written yet: no contents destination and an empty page.
bool nothing_written(const PsoOdaData* d) {
  if (!d->document) return true;
  const PsoDocData* doc = pso_doc(d->document);
  return doc->next_destination <= 1 && !doc->page_has_content;
}
// The levels of the output's path, top down: each a contents folder or, the
// last, its entry (make_dir decides, and skips a level it has seen).
Status path_entries(Object* self, OutputPathNode* node) {
  if (!node) return 0;
  Status s = path_entries(self, node->parent);
  return failed(s) ? s : send(self, sel::make_dir, item_ptr(attr::positional, node));
}

bool is_by_view(const AttributeItem& view) {
  if (view.type != ty::object || !view.v.obj || !view.v.obj->cls || !view.v.obj->cls->layout) return false;
  std::string name = view.v.obj->cls->layout->class_name;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "by_view";
}
}  // namespace

Status psooda_init(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  d->initialised = 1;
  Status s = body_for(self, psobody::init);
  if (failed(s)) return s;
  return psooda_tail(send_to(self, context->parent, selector, given(count, items)));
}

Status psooda_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = body_for(self, psobody::setup);
  if (failed(s)) return s;
  s = send_to(self, context->parent, selector, given(count, items));
  const PsoOdaData* d = pso_oda(self);
  if (!failed(s) && d->contents_directories && count >= 2 && items[0].type == ty::pointer && items[0].v.ptr &&
      !is_by_view(items[1]))
    s = path_entries(self, static_cast<OutputPathNode*>(static_cast<OutputInterface*>(items[0].v.ptr)->path_node));
  return psooda_tail(s);
}

Status psooda_new_body(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  if (nothing_written(d)) return 0;
  const int32_t mode = count > 0 ? gen_item_int(items[0]) : 0;
  if (mode != d->newfile) return 0;
  Status s = send(d->document, sel::renew, item_i32(attr::stride, 1));
  if (!failed(s)) s = send(d->document, sel::doc_start, item_text(attr::style, "Body"));
  if (failed(s)) {
    if (!status_is(s, st::reported)) xprrlog(0, s);
    return st::reported;
  }
  return psooda_tail(send(self, sel::new_page, item_i32(attr::break_request, 1)));
}
