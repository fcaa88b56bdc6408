// PMML.ODA, the double's adapter over GENDOC.ODA: the presentation takes the
// destination's options to the generic adapter, which makes and opens the
// document (the file the statement names); the six requests GENDOC.ODA
// leaves to a family are answered, and recorded.
#include "destinations/generic/include/adapter/genoda.h"
#include "double_family.h"

namespace double_family {
namespace {

// The kinds of picture the document takes (its graph view draws the first).
constexpr std::string_view kImageTypes = "PNG";

// The generic adapter makes and opens the document; a request that names
// no style gets the default style by name, so no warning is logged for it.
// The document then says which pictures it takes.
Status presentation(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  record(received().adapter_requests, selector);
  Status s = genoda_present_own_style(self, context->parent,
                                      std::span(items, static_cast<size_t>(count > 0 && items ? count : 0)),
                                      "Styles.Default");
  if (failed(s)) return s;
  AttributeItem document = item_obj_out(attr::document_object);
  s = send(self, sel::get_attrs, document);
  if (failed(s) || document.status != 0 || !document.v.obj) return s;
  return send(document.v.obj, sel::set_attrs, item_text(attr::image_types, kImageTypes));
}

// new_body, add_object, end_object, renew, new_page, concrete_adapter_hook:
// a family that writes one file front to back has nothing to add to them.
Status family_request(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  record(received().adapter_requests, selector);
  return 0;
}

constexpr Method kMethods[] = {
    {sel::presentation, presentation, Bind::instance}, {sel::new_body, family_request, Bind::instance},
    {sel::add_object, family_request, Bind::instance}, {sel::end_object, family_request, Bind::instance},
    {sel::renew, family_request, Bind::instance},      {sel::new_page, family_request, Bind::instance},
    {sel::concrete_adapter_hook, family_request, Bind::instance},
};
}  // namespace

Status dbloda(ClassRequest* request) { return over_parent(request, "gendoc", "ODA", kMethods, 0x801); }

}  // namespace double_family
