// PRINTER.STATGRAPHVIEW, the graph view of the printer destinations (PDF,
// PostScript, PCL): the picture is drawn into a temporary file that the
// document places in its flow. The printer keeps whatever kind it asks for;
// one the engine cannot write comes back as PNG, and the document is told
// the kind that was written. The document reads the picture when it draws
// the page, after the view has gone: the file stays in the session's
// temporary folder, which goes when the session ends.
#include <span>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/views/stgdest.h"
#include "host/classes/methods.h"

namespace {
constexpr EmbedRule kRule{0, false, true};

Status pso_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v) return stg_reported(st::out_of_memory);
  Status s = stgdest_begin(self, v);
  if (failed(s) || v->no_graph) return stg_reported(s);
  return stg_reported(stgdest_embed_setup(self, context, v, selector, count, items));
}

Status pso_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  return stg_reported(stgdest_embed_process(self, context, selector, count, items, kRule));
}

Status pso_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  return stgdest_embed_delete(self, context, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::delete_, pso_delete, Bind::instance},
    {sel::setup, pso_setup, Bind::instance},
    {sel::process_data, pso_process, Bind::instance},
};
}  // namespace

Status psostgv(ClassRequest* request) {
  return setup_class(request,
                     {"PRINTER", "STATGRAPHVIEW", "GENDOC.STGGRAPHVIEW", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(DestGraphViewData)), 3},
                     kMethods);
}
