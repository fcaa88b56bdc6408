// PRINTER.DOCUMENT: the paginated document of the printer destination, over
// GENDOC.DOCUMENT. Made with its formatting-global record, whose set-up opens
// the graphics device (PDF or PostScript file) the document draws on; the
// events it does not answer yet go to the generic document.
#include <span>

#include "destinations/printer/classes.h"
#include "host/methods.h"

namespace {
// Every option the statement gives goes to the record's set-up.
constexpr int32_t kAllOptions = 0xFFFFF;

Status doc_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* doc = items[0].v.obj;
  AttributeItem make[] = {item_i32(attr::option_mask, kAllOptions),
                          item_list(attr::continuation, items, static_cast<uint16_t>(count))};
  s = send(doc, sel::create_global, std::span(make));
  if (!failed(s)) return s;
  // A document without its record cannot draw: it is not handed out.
  send(doc, sel::delete_);
  items[0].v.obj = nullptr;
  return s;
}

const char* const kModules[] = {"QUVPSO  "};
constexpr Method kMethods[] = {
    {sel::new_, doc_new, Bind::class_method},
};
}  // namespace

Status psodoc(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("gendoc", "DOCUMENT", &parent);
  if (failed(s)) return s;
  return setup_class(request,
                     {"PRINTER", "DOCUMENT", "GENDOC.DOCUMENT", kModules, {}, parent->layout->instance_size},
                     kMethods);
}
