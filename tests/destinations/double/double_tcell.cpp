// PMML.TCELL, the double's cell over GENIO.TCELL: after the generic cell has
// taken its start, the cell's text is read from the record the relay hands
// down (the event's typed view) and written, followed
// by " | " at the cell's end.
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "double_family.h"

namespace double_family {
namespace {

Status put(Object* doc, std::string_view text) {
  return send(doc, sel::put_string, item_text(0, text), item_i32(attr::keep_blanks, 1));
}

Status cell_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count)));
  if (failed(s)) return s;
  CellRecord local;
  const ev::cell_start& in = CellRecord::received(local, count, items).in;
  if (failed(in.status)) {
    ++received().faults;
    return in.status;
  }
  Object* doc = gencell_data(self)->document;
  if (!doc) return st::bad_item;
  const std::string_view text = in.cell_text.text();
  received().cells.emplace_back(text);
  return text.empty() ? 0 : put(doc, text);
}

Status cell_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  Object* doc = gencell_data(self)->document;
  if (!doc) return st::bad_item;
  Status s = put(doc, " | ");
  if (failed(s)) return s;
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count)));
}

constexpr Method kMethods[] = {
    {sel::cell_start, cell_start, Bind::instance},
    {sel::cell_end, cell_end, Bind::instance},
};
}  // namespace

Status dbltcell(ClassRequest* request) { return over_parent(request, "genio", "TCELL", kMethods); }

}  // namespace double_family
