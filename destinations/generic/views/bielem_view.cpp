// GENDOC.BIELEM_VIEW: one element of a report model (a text, a line or an
// image) placed as an output of its own. The report's element adapter leaves
// the element, the model's proxy table and the element's placement in scalars
// of the output's data object; the view hands them to its adapter, which
// writes the element. Elements of other kinds (tables among them) reach
// their own views and write nothing here.
#include <string_view>

#include "destinations/generic/views/views.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "report/include/model_access.h"
#include "yol/include/yol_services.h"

namespace {

namespace ea = element_access;

constexpr std::string_view kScalarNames[] = {"GIXSHandle", "just", "vJust", "fill", "visualElement", "topSpace"};
enum Scalar { proxy_table, just, vjust, fill, element, top_space, scalar_count };

AttributeItem name_item(Object* strings, std::string_view name) {
  AttributeItem it = item_of(attr::scalar_name, ty::handle);
  it.v.ptr = yolv::yolstxt(strings, name.data(), size32(name.size()));
  return it;
}

AttributeItem letter_item(int16_t id, const AttributeItem& scalar) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(scalar.type ? item_int(scalar) : 0);
  return it;
}

Status bielem_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  auto* d = data_of<ViewData>(self, context);
  Object* source = d->interface_copy.data;
  if (!source || !d->adapter) return 0;
  AttributeItem ask[2 * scalar_count];
  for (int32_t i = 0; i < scalar_count; ++i) {
    ask[2 * i] = name_item(d->interface_copy.string_manager, kScalarNames[i]);
    ask[2 * i + 1] = item_of(attr::scalar_value, 0);
  }
  if (failed(s = send(source, sel::scalar_get, std::span<AttributeItem>(ask)))) return s;
  const auto value = [&](Scalar which) -> const AttributeItem& { return ask[2 * which + 1]; };
  ModelRef shown = value(element).type ? value(element).v.ptr : nullptr;
  if (!shown) return 0;
  const Model model(static_cast<void* const*>(value(proxy_table).v.ptr));
  const std::string kind = model.text(ea::kVisual, ea::kKindName, shown);
  int32_t method = 0;
  if (kind == "Text") method = sel::gix_text;
  else if (kind == "Line") method = sel::gix_line;
  else if (kind == "Image") method = sel::gix_image;
  if (!method) return 0;
  AttributeItem first = item_of(0, ty::v64);
  first.v.ptr = shown;
  AttributeItem table = item_of(0, ty::v64);
  table.v.ptr = value(proxy_table).v.ptr;
  const AttributeItem h = letter_item(attr::horizontal_justify, value(just));
  const AttributeItem v = letter_item(attr::vertical_justify, value(vjust));
  const AttributeItem top = item_i32(attr::ts, value(top_space).type ? item_int(value(top_space)) : 0);
  if (method == sel::gix_text)
    return send(d->adapter, method, first, table, h, v, letter_item(attr::fill, value(fill)), top);
  return send(d->adapter, method, first, table, h, v, top);
}

constexpr Method kMethods[] = {
    {sel::setup, bielem_setup, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkbiev(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "BIELEM_VIEW", "YOL.VIEW", kModules, {}, sizeof(ViewData), 3}, kMethods);
}
