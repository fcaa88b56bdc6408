// GENDOC.NULL_VIEW writes nothing itself: it hands the destination's document
// (under 765) and adapter (under 776) to the output's data object, which
// writes through them, and takes them back when the view goes. The view
// follows the data object, so a data object deleted first is not touched.
#include "destinations/generic/views/views.h"
#include "host/classes/methods.h"

namespace {

GenNullViewData* data(Object* self, const ClassRecord* context) { return data_of<GenNullViewData>(self, context); }

Status null_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  GenNullViewData* d = data(self, context);
  Object* target = d->view.interface_copy.data;
  if (!target) return 0;
  if (d->data_ref.object) obj_ref_unlink(&d->data_ref);
  obj_ref_link(&d->data_ref, target);
  Object* document = view_document(d->view.adapter);
  // The document hears a producer's table events as a view would send them.
  s = send(target, sel::add_dependent, item_obj(attr::positional, document), item_i32(attr::aspect, attr::document_object),
           item_i32(attr::hears_events, 1));
  if (!failed(s))
    s = send(target, sel::add_dependent, item_obj(attr::positional, d->view.adapter),
             item_i32(attr::aspect, attr::adapter_object));
  return s;
}

Status null_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  GenNullViewData* d = data(self, context);
  Status s = 0;
  if (Object* target = d->data_ref.object) {
    Object* document = view_document(d->view.adapter);
    s = send(target, sel::remove_dependent, item_obj(attr::positional, document),
             item_i32(attr::aspect, attr::document_object));
    const Status second = send(target, sel::remove_dependent, item_obj(attr::positional, d->view.adapter),
                               item_i32(attr::aspect, attr::adapter_object));
    if (!failed(s)) s = second;
    obj_ref_unlink(&d->data_ref);
  }
  trace.exit();  // the object is gone after the root delete
  const Status root = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  return failed(s) ? s : root;
}

constexpr Method kMethods[] = {
    {sel::setup, null_setup, Bind::instance},
    {sel::delete_, null_delete, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrknulv(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "NULL_VIEW", "YOL.VIEW", kModules, {}, sizeof(GenNullViewData), 3}, kMethods);
}
