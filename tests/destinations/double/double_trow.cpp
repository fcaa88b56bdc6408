// PMML.TROW, the double's row over GENIO.TROW: a line end after each row.
#include "destinations/generic/include/tables/trow_data.h"
#include "double_family.h"

namespace double_family {
namespace {

Status row_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  return relay_then_end_line(self, context, selector, count, items, genrow_data(self)->document, &received().rows);
}

constexpr Method kMethods[] = {{sel::row_end, row_end, Bind::instance}};
}  // namespace

Status dbltrow(ClassRequest* request) { return over_parent(request, "genio", "TROW", kMethods); }

}  // namespace double_family
