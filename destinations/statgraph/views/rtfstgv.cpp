// RTF.STATGRAPHVIEW, the graph view of the RTF destination: the picture is
// drawn at 200 dpi into a temporary file that the document embeds at half
// its size. RTF cannot embed the EMF an older default names: that becomes
// PNG (580/602).
#include <span>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/views/stgdest.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNotEmbedded = 602;
constexpr std::string_view kMetafile = "EMF";
constexpr EmbedRule kRule{200, true};

// A view without a graph ends here with the status of stgdest_begin, and the embedding setup is
// not run.
Status rtf_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v) return stg_reported(st::out_of_memory);
  Status s = stgdest_begin(self, v);
  if (failed(s) || v->no_graph) return stg_reported(s);
  // Matches the start of the name in any letter case, so "emf" and "EMFPLUS" are both replaced
  // while "PNG" is kept. It has to happen before stgdest_embed_setup, which is handed the same
  // state.
  if (upper_case(v->image_type).rfind(kMetafile, 0) == 0) {
    // Logged before the type is overwritten, so that the message names the kind that was asked
    // for.
    xpmlog(kMessages, kNotEmbedded, {v->image_type});
    v->image_type = "PNG";
  }
  return stg_reported(stgdest_embed_setup(self, context, v, selector, count, items));
}

Status rtf_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  return stg_reported(stgdest_embed_process(self, context, selector, count, items, kRule));
}

// No TraceGuard here, unlike in the other two methods: the object is gone once the parents'
// deletes have run.
Status rtf_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  return stgdest_embed_delete(self, context, selector, count, items);
}

// Messages not listed here, such as the one for all plots, are answered by the parent class
// GENDOC.STGGRAPHVIEW.
constexpr Method kMethods[] = {
    {sel::delete_, rtf_delete, Bind::instance},
    {sel::setup, rtf_setup, Bind::instance},
    {sel::process_data, rtf_process, Bind::instance},
};
}  // namespace

Status rtfstgv(ClassRequest* request) {
  return setup_class(request,
                     {"RTF", "STATGRAPHVIEW", "GENDOC.STGGRAPHVIEW", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(DestGraphViewData)), 3},
                     kMethods);
}
