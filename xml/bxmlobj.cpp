// YOL.BXMLOBJ: a holder of one node of the XML library (attribute 3124), in
// which the model builder's nodes travel between a program's calls.
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "xml/xml_objects.h"

namespace {
ClassRecord* g_class = nullptr;

// The node is kept as a bare pointer: setting attribute 3124 overwrites it without releasing the
// old one, and reading hands out the same pointer, so a holder neither copies nor frees the tree.
struct HolderData {
  YolData base;
  void* node;
};

Status holder_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  HolderData* d = data_of<HolderData>(self, context);
  Status result = 0;
  for (AttributeItem& it : Items(count, items)) {
    Status s = 0;
    // Other attributes go to the parent class one item at a time under the same selector, so a
    // list may mix them with the node.
    if (it.id != attr::xml_node) {
      s = send_to(self, context->parent, selector, it);
    } else if (selector == sel::get_attrs) {
      answer_typed(it, ty::v64);
      it.v.ptr = d->node;
    } else {
      d->node = it.v.ptr;
    }
    it.status = failed(s) ? s : 0;
    // A failed item doesn't stop the loop; the later ones are still handled, and the last failure
    // is what the caller gets.
    if (failed(s)) result = s;
  }
  return result;
}

constexpr Method kMethods[] = {
    {sel::get_attrs, holder_attrs, Bind::instance},
    {sel::set_attrs, holder_attrs, Bind::instance},
};
const char* const kModules[] = {"QUVDSI  "};
}  // namespace

Status xml_node_of(Object* wrapper, XmlNode** node) {
  *node = nullptr;
  if (!wrapper) return st::too_few_items;
  AttributeItem it = item_of(attr::xml_node, ty::v64);
  const Status s = send(wrapper, sel::get_attrs, it);
  if (!failed(s)) *node = it.v.ptr;
  return s;
}

Status xml_wrap_node(XmlNode* node, Object** wrapper) {
  *wrapper = nullptr;
  Object* factory = xobinit(host_current_context());
  if (!factory) return st::out_of_memory;
  // The node travels among the creation items, so no separate set call follows. The new object is
  // read back from items[2], so that index must follow the result item if the list is reordered.
  AttributeItem items[] = {item_text(attr::class_package, "datastep"), item_text(attr::class_name, "bxmlobj"),
                           item_obj_out(attr::result_object), item_i32(attr::separator, -1),
                           item_bits(attr::xml_node, ty::v64, item_word(node), 0)};
  const Status s = send(factory, sel::new_inst, std::span<AttributeItem>(items));
  if (!failed(s)) *wrapper = items[2].v.obj;
  return s;
}

Status bxmlobj(ClassRequest* request) {
  const Status s = setup_class(
      request, {"YOL", "BXMLOBJ", "YOL.YOL", kModules, {}, static_cast<int32_t>(sizeof(HolderData))}, kMethods);
  if (!failed(s)) g_class = request->result;
  return s;
}
