/*
 * Sets up and tears down what the object-building cases work on, and fills their name records.
 * `begin` opens the context and must succeed before `make` is used on `factory` or `manager`. The
 * manager is held outside `objects_`, so the destructor deletes it separately.
 */
#include "selftest/dux_frame.h"

#include <cstdio>
#include <cstring>

#include "host/classes/methods.h"

void name_records(NameRecord* out, int32_t count, const char* pattern, int32_t first) {
  for (int32_t i = 0; i < count; ++i) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, pattern, first + i);
    out[i] = NameRecord{};
    // `snprintf` answers the full length even when it cuts the text, hence the cap at 32; an error
    // gives an empty record.
    out[i].length = static_cast<int16_t>(n < 0 ? 0 : (n > 32 ? 32 : n));
    std::memcpy(out[i].text, text, static_cast<size_t>(out[i].length));
  }
}

Status DuxFrame::begin() {
  if (Status s = objects_.open(); failed(s)) return s;
  factory = objects_.factory;
  ItemList items = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                    item_obj_out(attr::result_object)};
  const Status s = send(factory, sel::new_inst, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  manager = items[2].v.obj;
  return s;
}

Status DuxFrame::make(Object* on, std::string_view cls, const ItemList& extra, Object** out) {
  return objects_.make(on, "yol", cls, out, extra);
}

Status DuxFrame::drop(Object* object) { return objects_.drop(object); }

DuxFrame::~DuxFrame() {
  // Objects made on the manager go while it still exists.
  objects_.release();
  if (manager) host_delete(manager);
}

Status call_items(Object* on, int32_t selector, ItemList items) {
  return send(on, selector, std::span<AttributeItem>(items));
}
