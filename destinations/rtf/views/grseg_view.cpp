// RTF.GRSEG_VIEW: a stored graph segment in the RTF file. The root view finds
// the segment and calls `format_row`; this view hands it to the adapter's
// document, leaving out the titles and footnotes the adapter writes itself. A
// graph that cannot be written is reported with its entry and the rest of
// the file goes on.
#include "destinations/oda/include/grseg_view.h"
#include "destinations/rtf/classes.h"
#include "host/classes/methods.h"

namespace {
Status grseg_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return grseg_view_to_document(self, context, "the RTF file");
}

constexpr Method kMethods[] = {{sel::format_row, grseg_format_row, Bind::instance}};
const char* const kModules[] = {"QUVRTF  "};
}  // namespace

Status rtfgsgvl(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "grseg_view", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"RTF", "GRSEG_VIEW", "YOL.GRSEG_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
