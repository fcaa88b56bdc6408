// DOCUMENT.PRINT_VIEW: a printed data set. Unless the document is the
// session's internal one or has a default name, the view says first that
// the printed form is not what is kept.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/view.h"
#include "host/messages.h"
#include "host/methods.h"

namespace {
constexpr int32_t kMessageTable = 580, kPrintedForm = 387;

Status pv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  const ViewData* view = data_of<ViewData>(self, context);
  bool default_name = false, temporary = false;
  Status s = doc_adapter_flags(view->adapter, &default_name, &temporary);
  if (failed(s)) return s;
  if (!default_name && !temporary) xpmlog(kMessageTable, kPrintedForm, {"PRINT"});
  return wobmth(self, context->parent, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::setup, pv_setup, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docprtv(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "print_view", &parent);
  if (failed(s)) return s;
  return setup_class(request,
                     {"DOCUMENT", "PRINT_VIEW", "YOL.PRINT_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
