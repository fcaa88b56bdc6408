// MARKUP.REP_VIEW: a report output whose rows the generic rep view takes
// and writes nothing of; the markup body still hears that the output began,
// so that its `output` event stands in the file.
#include <span>

#include "destinations/markup/classes.h"
#include "destinations/markup/views/view_items.h"
#include "destinations/oda/include/view.h"
#include "host/classes/methods.h"

namespace {
Status rep_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  Object* adapter = data_of<ViewData>(self, context)->adapter;
  if (!adapter) return st::bad_item;
  Status s = send(adapter, sel::add_output_event, item_ptr(0, markup_view_output(count, items)));
  if (failed(s)) return s;
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

constexpr Method kMethods[] = {
    {sel::setup, rep_setup, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status muprepv(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  if (Status s = host_find_class("gendoc", "rep_view", &parent); failed(s)) return s;
  return setup_class(request, {"MARKUP", "REP_VIEW", "GENDOC.REP_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
