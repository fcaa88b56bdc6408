// DOCUMENT.REP_VIEW: a report procedure's own output cannot be kept in a
// document; the view stores nothing, has the output's entry deleted when its
// level ends, and says so unless the document is the session's internal one
// (a default name in a temporary document).
#include "destinations/document/adapter/doc_oda.h"
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/view.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"

namespace {
constexpr int32_t kMessageTable = 580, kNotStored = 589;

// The parent's setup is not run: no rows are taken.
Status rv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  const ViewData* view = data_of<ViewData>(self, context);
  bool default_name = false, temporary = false;
  Status s = doc_adapter_flags(view->adapter, &default_name, &temporary);
  if (failed(s)) return s;
  if (!(default_name && temporary)) xpmlog(kMessageTable, kNotStored, {"REPORT"});
  // The output's entry goes when its level ends: nothing of it is kept.
  return doc_adapter_discard(view->adapter);
}

constexpr Method kMethods[] = {
    {sel::setup, rv_setup, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docrepv(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "view", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"DOCUMENT", "REP_VIEW", "YOL.VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
