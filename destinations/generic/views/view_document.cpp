// The document a view writes into: the adapter answers it as attribute 765.
#include "destinations/generic/views/views.h"
#include "host/classes/methods.h"

Object* view_document(Object* adapter) {
  if (!adapter) return nullptr;
  AttributeItem document = item_obj_out(attr::document_object);
  return failed(send(adapter, sel::get_attrs, document)) ? nullptr : document.v.obj;
}
