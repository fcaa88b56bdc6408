// XMLOBJECT.PMML: builds a model document in the XML library node by node
// and hands a finished tree to the output manager, which delivers it to the
// model destinations. Nodes travel between calls in YOL.BXMLOBJ wrappers. A
// document given as text (772) is parsed in the reader task while `new`
// waits; either way the document is freed with the object.
#include <string>

#include "host/core/log.h"
#include "host/core/ids_graphs.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "xml/xml_objects.h"

namespace {
// One model object's state. The object owns the manager and the document, and model_delete
// releases both.
struct ModelData {
  XmlObjectData object;
  const XmlLibrary* library;
  Object* manager;
  XmlOptions options;
  XmlHandoff* handoff;  // only while a given document is parsed
  XmlDocumentHandle* document;
};

ClassRecord* g_class = nullptr;

ModelData* model_data(Object* self) { return data_of<ModelData>(self, g_class); }

// Serves both get and set, told apart by the selector. A failing item does not stop the walk: each
// item gets its own status and the method answers the last failure, so if items 1 and 3 of 4 fail,
// the answer is item 3's status.
Status model_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  ModelData* d = model_data(self);
  Status result = 0;
  for (AttributeItem& it : Items(count, items)) {
    Status s = selector == sel::get_attrs ? xml_get_option(&d->options, it)
                                          : xml_set_option(self, context, selector, &d->options, it);
    if (s == st::attr_not_set) s = send_to(self, context->parent, selector, it);
    it.status = failed(s) ? s : 0;
    if (failed(s)) result = s;
  }
  return result;
}

// A document given as text: parsed in the reader task, which `new` waits for.
Status parse_given(Object* self, ModelData* d, std::string_view text) {
  // The last argument asks for a tree, so the reader task sets no event callbacks and the batch
  // stays empty. The task therefore does not stop to wait for a caller.
  d->handoff = xml_handoff_new(self, self->cls, d->library, text, d->options, true);
  if (!d->handoff) return xmlst::no_handoff;
  Status s = xml_task_start(d->handoff);
  if (!failed(s)) {
    HostEvent* wake[] = {&d->handoff->finished};
    int32_t which = 0;
    // parse_status and document are written by the other task, so they are read only after
    // finished is posted.
    wtgwait(wake, 1, &which);
    s = d->handoff->parse_status;
    xml_log_failure(d->handoff);
    d->document = d->handoff->document;
    // Ownership moves to the object. xml_task_end frees a document still in the hand-off, so
    // leaving the pointer there would free it twice.
    d->handoff->document = nullptr;
  }
  // Also right when the task never started: then there is no thread to join and just the record is
  // released.
  xml_task_end(d->handoff);
  d->handoff = nullptr;
  return s;
}

Status make_document(Object* self, ModelData* d) {
  const std::string_view text = d->object.texts[5].view();
  if (!text.empty()) return parse_given(self, d, text);
  XmlParseOptions options;
  xml_fill_options(&options, d->options, d->object.texts[0].view(), self);
  return d->library->new_document(d->library, &d->document, &options);
}

Status model_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Object* manager = nullptr;
  Status s = xml_make_manager(&manager);
  if (failed(s)) return s;
  s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* made = failed(s) ? nullptr : items[0].v.obj;
  if (!made) {
    // Until d->manager is set, a failure must delete the manager here; afterwards deleting the
    // object does it.
    if (manager) host_delete(manager);
    return failed(s) ? s : st::out_of_memory;
  }
  TraceGuard trace(made, context, selector);
  ModelData* d = model_data(made);
  d->manager = manager;
  s = bxmlload(nullptr, &d->library);
  if (!failed(s)) s = make_document(made, d);
  if (failed(s)) {
    // The guard was built on this object, so it is cancelled before the object goes. host_delete
    // then releases the manager and, after a parse failure, a document the parse left. The
    // caller's item is cleared so that it holds no dead pointer.
    trace.cancel();
    host_delete(made);
    answer_obj(items[0], nullptr);
    return s;
  }
  answer_obj(items[0], made);
  return 0;
}

// The document goes with the object, whether made empty or parsed from a text.
Status model_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  ModelData* d = model_data(self);
  xml_free_options(self, &d->options);
  if (d->document) d->document->free(d->document);
  d->document = nullptr;
  Status s = 0;
  if (d->manager) s = host_delete(d->manager);
  d->manager = nullptr;
  trace.cancel();
  // The parent's delete runs last, since the state in d goes with the object. It runs even if the
  // manager's delete failed; that earlier failure is then the one answered.
  const Status root = call_fixed(self, context->parent, sel::delete_, count, items);
  return failed(s) ? s : root;
}

// A library call's failure is logged with its status's message, and answered.
Status logged(Status s) {
  if (failed(s)) xprrlog(0, s);
  return s;
}

// The node of a wrapper item (a pointer or object item holding a YOL.BXMLOBJ).
Status node_of_item(const AttributeItem* it, XmlNode** node) {
  *node = nullptr;
  // A missing item is no failure: the node stays null, and callers decide what that means.
  if (!it) return 0;
  Object* wrapper = it->type == ty::object ? it->v.obj : static_cast<Object*>(it->v.ptr);
  return xml_node_of(wrapper, node);
}

// Links the second node beside the first, both taken from wrappers. A null node or a library
// without this function makes the call do nothing and answer 0.
Status model_add_sibling(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ModelData* d = model_data(self);
  Items in(count, items);
  XmlNode* existing = nullptr;
  XmlNode* added = nullptr;
  Status s = node_of_item(in.find(attr::sibling_node), &existing);
  if (!failed(s)) s = node_of_item(in.find(attr::xml_node), &added);
  if (failed(s)) return s;
  if (!existing || !added || !d->library->add_sibling) return 0;
  return logged(d->library->add_sibling(d->library, existing, added));
}

Status model_add_child(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ModelData* d = model_data(self);
  Items in(count, items);
  XmlNode* parent = nullptr;
  XmlNode* child = nullptr;
  Status s = node_of_item(in.find(attr::parent_element), &parent);
  if (!failed(s)) s = node_of_item(in.find(attr::child_node), &child);
  if (failed(s)) return s;
  // With no parent node given, the child goes under the document's root, so a call with just
  // child_node is enough to add directly below it.
  if (!parent && d->document) parent = d->document->root;
  if (!parent || !child || !d->library->add_child) return 0;
  return logged(d->library->add_child(d->library, parent, child));
}

// Reads the items in order, so the node must come before the first name and each name must be
// followed at once by its value. For node, name, value, name, value the pairs are taken at i = 1
// and i = 3.
Status model_add_attribute(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  ModelData* d = model_data(self);
  Items in(count, items);
  XmlNode* node = nullptr;
  for (int32_t i = 0; i < in.size(); ++i) {
    AttributeItem& it = in[i];
    if (it.id == attr::xml_node) {
      const Status s = node_of_item(&it, &node);
      if (failed(s)) return s;
      continue;
    }
    if (it.id != attr::element_attribute_name) continue;
    const AttributeItem* value = in.at(i + 1);
    const std::string_view name = it.type == ty::text ? it.text_view() : std::string_view{};
    // A pair found wrong here ends the call, but pairs before it have already been added.
    if (!node || name.empty() || !value || value->id != attr::element_attribute_value) {
      xobmksb(context, selector);
      return st::too_few_items;
    }
    ++i;
    const std::string_view v = value->type == ty::text ? value->text_view() : std::string_view{};
    if (v.empty() || !d->library->add_attribute) continue;
    logged(d->library->add_attribute(d->library, d->document, node, name.data(), static_cast<int64_t>(name.size()),
                                     v.data(), static_cast<int64_t>(v.size())));
  }
  return 0;
}

Status model_add_data(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ModelData* d = model_data(self);
  Items in(count, items);
  XmlNode* node = nullptr;
  const Status s = node_of_item(in.find(attr::xml_node), &node);
  if (failed(s)) return s;
  const std::string_view text = in.text(attr::bytes);
  if (!node || text.empty() || !d->library->add_data) return 0;
  return logged(d->library->add_data(d->library, d->document, node, text.data(), static_cast<int64_t>(text.size())));
}

// Several nodes may come in one call; each goes to the manager in turn, and the first failure
// stops the call with the earlier ones already sent.
Status model_add_model(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ModelData* d = model_data(self);
  for (AttributeItem& it : Items(count, items)) {
    if (it.id != attr::xml_node) continue;
    XmlNode* node = nullptr;
    Status s = node_of_item(&it, &node);
    if (failed(s)) return s;
    if (!d->document || !node) continue;
    AttributeItem model = item_bits(attr::positional, ty::v64, item_word(node), 0);
    s = send(d->manager, sel::add_model, model);
    if (failed(s)) return s;
  }
  return 0;
}
}  // namespace

namespace {
// What create_node does with one of the caller's items.
struct NodeBuild {
  Object* self;
  ModelData* d;
  XmlNode* node;
  Object* wrapper;
  std::string attribute;  // a name waiting for its value
  Status status;
};

// The setter is chosen by a member pointer into the library's function table, so name, prefix and
// text share this code. An empty text or a setter the library lacks is skipped.
void set_text(NodeBuild& b, decltype(&XmlLibrary::set_name) which, const AttributeItem& it) {
  const std::string_view text = it.type == ty::text ? it.text_view() : std::string_view{};
  const auto fn = b.d->library->*which;
  if (!text.empty() && fn) fn(b.d->library, b.d->document, b.node, text.data(), static_cast<int64_t>(text.size()));
}

Status build_item(NodeBuild& b, AttributeItem& it) {
  switch (it.id) {
    case attr::name: set_text(b, &XmlLibrary::set_name, it); return b.status;
    case attr::prefix: set_text(b, &XmlLibrary::set_prefix, it); return b.status;
    case attr::node_text: set_text(b, &XmlLibrary::set_text, it); return b.status;
    case attr::parent_element:
      // Goes through send, so model_add_child does the linking. The caller's object or pointer is
      // passed on as a pointer item, which node_of_item reads the same way.
      return b.status = send(b.self, sel::add_child, item_ptr(attr::parent_element, it.type == ty::object ? it.v.obj : it.v.ptr),
                             item_ptr(attr::child_node, b.wrapper));
    case attr::sibling_node:
      return b.status = send(b.self, sel::add_sibling, item_ptr(attr::sibling_node, it.type == ty::object ? it.v.obj : it.v.ptr),
                             item_ptr(attr::xml_node, b.wrapper));
    case attr::element_attribute_name:
      // Copied because the value arrives in a later item. A second name before a value replaces
      // the first.
      b.attribute = it.type == ty::text ? std::string(it.text_view()) : std::string();
      return b.status;
    case attr::element_attribute_value: {
      std::string value;
      if (it.type == ty::dbl) value = xml_format_double(it.v.d);
      else if (it.type == ty::text) value = std::string(it.text_view());
      else b.attribute.clear();
      if (!b.attribute.empty() && !value.empty())
        b.status = send(b.self, sel::add_attribute, item_ptr(attr::xml_node, b.wrapper),
                        item_text(attr::element_attribute_name, b.attribute),
                        item_text(attr::element_attribute_value, value));
      // A name serves one value. Given name, 5, 6 the first number makes an attribute and the
      // second finds no name and is dropped.
      b.attribute.clear();
      return b.status;
    }
    case attr::xml_node: answer_ptr(it, b.wrapper); return b.status;
    default: return b.status;
  }
}

// Makes the node, wraps it, then applies the items in the caller's order, stopping at the first
// failure. The wrapper must exist first because linking, attributes and the answer all use it.
Status model_create_node(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ModelData* d = model_data(self);
  if (!d->library->create_node) return 0;
  XmlNode* node = nullptr;
  if (failed(d->library->create_node(d->library, d->document, &node))) return st::out_of_memory;
  NodeBuild b{self, d, node, nullptr, {}, 0};
  b.status = xml_wrap_node(node, &b.wrapper);
  if (failed(b.status)) return b.status;
  for (AttributeItem& it : Items(count, items))
    if (failed(build_item(b, it))) return b.status;
  return b.status;
}

constexpr Method kMethods[] = {
    {sel::new_, model_new, Bind::class_method},
    {sel::delete_, model_delete, Bind::instance},
    {sel::add_model, model_add_model, Bind::instance},
    {sel::create_node, model_create_node, Bind::instance},
    {sel::add_sibling, model_add_sibling, Bind::instance},
    {sel::add_child, model_add_child, Bind::instance},
    {sel::add_attribute, model_add_attribute, Bind::instance},
    {sel::add_data, model_add_data, Bind::instance},
    {sel::get_attrs, model_attrs, Bind::instance},
    {sel::set_attrs, model_attrs, Bind::instance},
};
const char* const kModules[] = {"QUVDSI  "};
}  // namespace

// Lends the document: it stays the object's and is freed by model_delete.
XmlDocumentHandle* xml_model_document(Object* pmml) { return model_data(pmml)->document; }

Status xmlpmml(ClassRequest* request) {
  const Status s = setup_class(
      request, {"XMLOBJECT", "PMML", "YOL.XMLOBJECT", kModules, {}, static_cast<int32_t>(sizeof(ModelData))}, kMethods);
  if (!failed(s)) g_class = request->result;
  return s;
}
