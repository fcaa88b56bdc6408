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
  return relay_then_end_line(self, context, selector, count, items, gentable_data(self)->document,
                             &received().tables);
}

constexpr Method kMethods[] = {{sel::body_start, body_start, Bind::instance}};
}  // namespace

Status dbltbl(ClassRequest* request) { return over_parent(request, "genio", "TABLE", kMethods); }

}  // namespace double_family
