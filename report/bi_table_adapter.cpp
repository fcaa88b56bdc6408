// BI.TABLE_ADAPTER: one table of a report model becomes a data object, a
// report template and a report table (render, in table_render.cpp). Its `init`
// binds the model classes it reads (298) and releases them again (299).
#include "host/core/pools.h"
#include "report/quvyolbi.h"
#include "report/table_adapter.h"
#include "report/table_render.h"

namespace {
// A model class that cannot be bound fails the adapter's creation.
constexpr Status kUnboundModel = st::make(0x80000000u);

Status table_init(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TableAdapterData* d = table_adapter_data(self, context);
  d->pool = self->pool;
  const Model m(d->adapter.proxy_table);
  if (selector == sel::term) {
    // Every class is released, whichever failed to bind.
    for (int32_t slot : kTableProxiesReleased) m.bind(slot, 1);
    return 0;
  }
  for (int32_t slot : kTableProxies)
    if (m.bind(slot, 0) == 0) return kUnboundModel;
  return 0;
}

constexpr Method kMethods[] = {
    {sel::init, table_init, Bind::instance},
    {sel::term, table_init, Bind::instance},
    {sel::render, table_render, Bind::instance},
};
}  // namespace

Status bitbla(ClassRequest* request) {
  return setup_class(request,
                     {"BI", "TABLE_ADAPTER", "BI.ADAPTER", kBiModules, {}, sizeof(TableAdapterData), 1,
                      kAdapterClassWord},
                     kMethods);
}
