// GENIO.TABLE: the text destinations' table; it keeps its document's write
// interface, and fields its subclasses use (rows started, the column
// list's insertion handle, the part-event table).
#include "destinations/generic/include/text/tables.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/text_level.h"
#include "destinations/generic/text/text_setups.h"
#include "host/classes/methods.h"

namespace {
int32_t g_offset = 0;

Status table_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  WriteInterface* iface = nullptr;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Status r = document_interface(count, items, &iface);
  if (failed(r)) return r;
  genio_table(items[0].v.obj)->iface = iface;
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, table_new, Bind::class_method},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

GenioTableData* genio_table(Object* table) { return level_data<GenioTableData>(table, g_offset); }

Status mrktbl(ClassRequest* request) {
  Status s = level_after("gendoc", "table", &g_offset);
  if (failed(s)) return s;
  return setup_class(
      request, {"GENIO", "TABLE", "GENDOC.TABLE", kModules, {}, g_offset + int32_t(sizeof(GenioTableData))}, kMethods);
}
