/*
 * Helpers that search a set-up's items, ask an adapter for its document and raise that document's
 * table counter by reading it and writing it back.
 */
#include "destinations/markup/views/view_items.h"

void* markup_view_output(int32_t count, AttributeItem* items) {
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::output_interface) return items[i].v.ptr;
  return nullptr;
}

Status markup_view_document(Object* adapter, Object** document) {
  AttributeItem doc = item_obj_out(attr::document_object);
  Status s = send(adapter, sel::get_attrs, doc);
  if (failed(s)) return s;
  // The item's type is checked too; on failure `*document` is left unwritten.
  if (doc.type != ty::object || !doc.v.obj) return st::bad_item;
  *document = doc.v.obj;
  return 0;
}

Status markup_view_count_output(Object* document) {
  AttributeItem counter = item_of(attr::table_counter, ty::i32);
  Status s = send(document, sel::get_attrs, counter);
  if (failed(s)) return s;
  return send(document, sel::set_attrs, item_i32(attr::table_counter, item_int(counter) + 1));
}
