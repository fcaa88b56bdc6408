// Level offsets after a generic parent's block, and the document's write
// interface for the table, row and cell levels.
#include "destinations/generic/text/text_level.h"

#include <string>

#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/include/text/text_items.h"
#include "host/classes/methods.h"

namespace {}

// Rounds the parent's size up to a multiple of 8: 52 gives 56, and 56 stays 56. On failure
// `offset` is left untouched.
Status level_after(const char* package, const char* name, int32_t* offset) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class(package, name, &parent);
  if (failed(s)) return s;
  *offset = (parent->layout->instance_size + 7) / 8 * 8;
  return 0;
}

// The search starts at item 1, as item 0 of a `new` is the object. A missing document is not an
// error: the status is 0 and `out` stays null, so callers must expect null.
Status document_interface(int32_t count, AttributeItem* items, WriteInterface** out) {
  *out = nullptr;
  const AttributeItem* doc = textout::find_item(count, items, attr::document, 1);
  if (!doc || doc->type != ty::object || !doc->v.obj) return 0;
  AttributeItem iface = item_of(attr::interface_ptr, ty::pointer);
  Status s = send(doc->v.obj, sel::get_attrs, iface);
  if (failed(s)) return s;
  *out = static_cast<WriteInterface*>(iface.v.ptr);
  return 0;
}

// parent_name finds the size while `name` builds the parent's full name, so both must mean the
// same GENDOC class.
Status thin_text_class(ClassRequest* request, const char* name, const char* parent_name) {
  static const char* const kModules[] = {"QUVMRK  "};
  int32_t size = 0;
  Status s = level_after("gendoc", parent_name, &size);
  if (failed(s)) return s;
  const std::string parent = std::string("GENDOC.") + name;
  return setup_class(request, {"GENIO", name, parent.c_str(), kModules, {}, size}, std::span<const Method>{});
}
