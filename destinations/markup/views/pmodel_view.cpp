// PMML.PMODEL_VIEW: a predictive model in the body of a model destination.
// The output's data object holds the model's node (scalar "pmodel", made by
// the manager's add_model); the view writes that node with its subtree as
// UTF-8 XML through the host's XML library, as one value the tagset puts out
// whole. The node belongs to the program's model document and lives through
// the call, so it is written at set-up and not kept.
#include <span>
#include <string>

#include "destinations/markup/classes.h"
#include "destinations/markup/views/view_items.h"
#include "destinations/oda/include/view.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/xmllib/xml_library.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kModelScalar[] = "pmodel";

ViewData* data(Object* self, const ClassRecord* context) { return data_of<ViewData>(self, context); }

Status model_node(const ViewData& v, XmlNode** node) {
  *node = nullptr;
  if (!v.interface_copy.data) return st::bad_item;
  AttributeItem name = item_of(attr::scalar_name, ty::handle);
  const int32_t n = static_cast<int32_t>(sizeof kModelScalar - 1);
  Object* manager = v.interface_copy.string_manager;
  name.v.ptr = manager ? yolv::yolstxt(manager, kModelScalar, n) : yolv::yoltxt(kModelScalar, n);
  AttributeItem value = item_of(attr::scalar_value, ty::v64);
  AttributeItem asked[] = {name, value};
  const Status s = send(v.interface_copy.data, sel::scalar_get, std::span<AttributeItem>(asked));
  if (failed(s)) return s;
  *node = asked[1].v.ptr;
  return *node ? 0 : st::bad_item;
}

void append(void* context, const char* bytes, size_t length) { static_cast<std::string*>(context)->append(bytes, length); }

Status model_text(XmlNode* node, std::string* text) {
  XmlLibraryEntry entry = nullptr;
  Status s = host_xml_library_load("QUVBXML ", &entry);
  const XmlLibrary* library = nullptr;
  if (!failed(s)) s = entry(&library, host_current_context(), nullptr);
  if (failed(s)) return s;
  if (!library || !library->serialize) return st::bad_item;
  s = library->serialize(library, nullptr, node, append, text);
  if (!failed(s) && (text->empty() || text->back() != '\n')) text->push_back('\n');
  return s;
}

Status pmodel_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  ViewData* d = data(self, context);
  void* out = markup_view_output(count, items);
  Object* document = nullptr;
  XmlNode* node = nullptr;
  std::string text;
  if (!out || !d->adapter) return st::bad_item;
  if (failed(s = model_node(*d, &node))) return s;
  if (failed(s = markup_view_document(d->adapter, &document))) return s;
  if (failed(s = markup_view_count_output(document))) return s;
  if (failed(s = send(d->adapter, sel::add_output_event, item_ptr(0, out)))) return s;
  if (failed(s = model_text(node, &text))) {
    xprrlog(0, s);
    return s;
  }
  return send(document, sel::put_string, item_text(0, text), item_i32(attr::keep_blanks, 1));
}

constexpr Method kMethods[] = {
    {sel::setup, pmodel_setup, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status pmmlmdv(ClassRequest* request) {
  return setup_class(request, {"PMML", "PMODEL_VIEW", "YOL.VIEW", kModules, {}, static_cast<int32_t>(sizeof(ViewData)), 3},
                     kMethods);
}
