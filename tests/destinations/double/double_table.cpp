// PMML.TABLE, the double's table over GENIO.TABLE: a line end before each
// table's body, and the tables counted by their bodies. (The generic
// document makes the table with its start's items: the start itself is not
// relayed to the table.)
#include "destinations/generic/include/tables/table_data.h"
#include "double_family.h"

namespace double_family {
namespace {

Status body_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count)));
  if (failed(s)) return s;
  Object* doc = gentable_data(self)->document;
  if (!doc) return st::bad_item;
  ++received().tables;
  return send(doc, sel::put_string, item_text(0, ""), item_i32(attr::end_line, 1));
}

constexpr Method kMethods[] = {{sel::body_start, body_start, Bind::instance}};
}  // namespace

Status dbltbl(ClassRequest* request) { return over_parent(request, "genio", "TABLE", kMethods); }

}  // namespace double_family
