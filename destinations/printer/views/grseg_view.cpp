// PRINTER.GRSEG_VIEW: a stored graph segment on the printed pages. The root
// view finds the segment and calls `format_row`; this view hands it to the
// adapter's document. A graph that cannot be drawn is reported as a warning
// naming its entry, and the rest of the output is written.
#include "destinations/oda/include/grseg_view.h"
#include "destinations/printer/classes.h"
#include "host/classes/methods.h"

namespace {
Status grseg_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return grseg_view_to_document(self, context, "the printed output");
}

constexpr Method kMethods[] = {{sel::format_row, grseg_format_row, Bind::instance}};
const char* const kModules[] = {"QUVPSO  "};
}  // namespace

Status psogsgv(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "grseg_view", &parent);
  if (failed(s)) return s;
  return setup_class(request,
                     {"PRINTER", "GRSEG_VIEW", "YOL.GRSEG_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
