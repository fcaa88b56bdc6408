// export_interface (263) of TEMPLATE.TEMPLATE. Items: 0 the source objects
// for dynamic variables (type 26: length the count, pointer the array; any
// other item supplies none); 1 the caller's 14-byte flag area (type 17), or
// null when no flags are wanted; 2 to n-1 one request each, filled in place.
#include "yol/templates/template_interface.h"

#include <string>

#include "host/core/log.h"
#include "yol/core/tracing.h"

namespace {
void take_sources(const AttributeItem& item, ExportCall* call) {
  if (item.type != kObjectArrayType || !item.p.ptr) return;
  call->sources = static_cast<Object* const*>(item.p.ptr);
  call->source_count = item.v.counted.len;
}

uint8_t* flag_area_of(const AttributeItem& item) {
  return item.type == ty::pointer ? static_cast<uint8_t*>(item.v.ptr) : nullptr;
}
}  // namespace

Status template_export_interface(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                 AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = 0;
  if (count < 2 || !items) {
    wrmksub({"", context->layout->name + " " + std::string(wobsels(selector))});
    s = exportst::too_few_items;
  } else {
    ExportCall call;
    call.element = self;
    call.data = template_data(self);
    take_sources(items[0], &call);
    for (int32_t i = 2; i < count; ++i) export_answer_request(call, &items[i]);
    if (uint8_t* area = flag_area_of(items[1])) export_effective_flags(call, self, area);
  }
  trace.exit();
  return s;
}
