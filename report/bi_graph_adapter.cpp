// BI.GRAPH_ADAPTER: a graph element of a report model produces no output; its
// render only opens and closes a local frame of the client.
#include "report/bi_adapter.h"
#include "report/quvyolbi.h"

namespace {
Status graph_render(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  AdapterData* d = adapter_data(self, context);
  AttributeItem depth = item_i32(attr::frame_depth, 0);
  Status s = send(d->client, sel::push_local_frame, depth);
  if (!failed(s)) send(d->client, sel::pop_local_frame, item_i32(attr::frame_depth, item_int(depth)));
  return s;
}

Status graph_init(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

constexpr Method kMethods[] = {
    {sel::init, graph_init, Bind::instance},
    {sel::term, graph_init, Bind::instance},
    {sel::render, graph_render, Bind::instance},
};
}  // namespace

Status bigrafa(ClassRequest* request) {
  return setup_class(request,
                     {"BI", "GRAPH_ADAPTER", "BI.ADAPTER", kBiModules, {}, sizeof(AdapterData), 1, kAdapterClassWord},
                     kMethods);
}
