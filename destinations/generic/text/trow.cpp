// GENIO.TROW: the text destinations' row; it keeps its document's write
// interface and the row's event number for its subclasses.
#include "destinations/generic/include/text/tables.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/text_level.h"
#include "destinations/generic/text/text_setups.h"
#include "host/classes/methods.h"

namespace {
// Stays 0 until mrktrow has run; genio_trow finds the level's fields through it, so the set-up
// must come first.
int32_t g_offset = 0;

// The parent's `new` runs first because it puts the object into item 0, where the level's data is
// then reached. The interface stays null when the items name no document.
Status trow_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  WriteInterface* iface = nullptr;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Status r = document_interface(count, items, &iface);
  if (failed(r)) return r;
  genio_trow(items[0].v.obj)->iface = iface;
  // Returns the parent's status, so a nonzero one that is not a failure still reaches the caller.
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, trow_new, Bind::class_method},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

GenioTrowData* genio_trow(Object* row) { return level_data<GenioTrowData>(row, g_offset); }

Status mrktrow(ClassRequest* request) {
  Status s = level_after("gendoc", "trow", &g_offset);
  if (failed(s)) return s;
  // The instance size is the rounded parent block plus this level's own fields.
  return setup_class(request, {"GENIO", "TROW", "GENDOC.TROW", kModules, {}, g_offset + int32_t(sizeof(GenioTrowData))},
                     kMethods);
}
