// PMML.TROW, the double's row over GENIO.TROW: a line end after each row.
#include "destinations/generic/include/tables/trow_data.h"
#include "double_family.h"

namespace double_family {
namespace {

Status row_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count)));
  if (failed(s)) return s;
  Object* doc = genrow_data(self)->document;
  if (!doc) return st::bad_item;
  ++received().rows;
  return send(doc, sel::put_string, item_text(0, ""), item_i32(attr::end_line, 1));
}

constexpr Method kMethods[] = {{sel::row_end, row_end, Bind::instance}};
}  // namespace

Status dbltrow(ClassRequest* request) { return over_parent(request, "genio", "TROW", kMethods); }

}  // namespace double_family
