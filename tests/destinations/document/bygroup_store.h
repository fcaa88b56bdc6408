// A by-group stored as the live by view stores it: its description (a number
// "x" and a text "g" of width 4) persisted as a data object in the store's
// pool, and one group's values in the by-group buffers pool.
#pragma once
#include <cstring>
#include <string>

#include "host/stores/itemstore.h"
#include "host/classes/methods.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace document_test {

inline AttributeItem by_handle(Object* strings, int16_t id, const char* text) {
  AttributeItem h = item_of(id, ty::handle);
  h.v.ptr = yolv::yolstxt(strings, text, int32_t(std::strlen(text)));
  return h;
}

// The description persisted for `document` into the open store (its number
// "x" `x_width` bytes wide); its number (0 when it could not be stored).
inline int32_t store_by_description(Object* document, Object* strings, IsHandle store, int32_t x_width = 8) {
  Object* data = nullptr;
  if (failed(host_new_inst("yol", "data", &data, nullptr)) || !data) return 0;
  static double x = 0;
  static char g[4] = {};
  Status s = send(data, sel::new_col, by_handle(strings, attr::name, "x"), item_i32(attr::value_type, coltype::number),
                  item_i32(attr::length, x_width), item_ptr(attr::source, &x));
  if (!failed(s))
    s = send(data, sel::new_col, by_handle(strings, attr::name, "g"), item_i32(attr::value_type, coltype::text),
             item_i32(attr::length, 4), item_ptr(attr::source, g));
  if (!failed(s)) s = send(data, sel::odo_init);
  AttributeItem persist[4] = {item_obj(attr::positional, document), item_stream(attr::positional, store),
                              item_obj(attr::positional, strings), item_of(attr::positional, 0)};
  if (!failed(s)) s = send(data, sel::persist, std::span<AttributeItem>(persist));
  host_delete(data);
  return failed(s) ? 0 : item_int(persist[3]);
}

// One group's values into the open store: the word, the number, the text
// counted; their number (-1 when they could not be stored).
inline int32_t store_by_values(IsHandle store, double x, const std::string& g) {
  IsHandle m = 0;
  int32_t n = -1;
  if (failed(xysopen(store, &m, "_sys_\\_bygroups_\\_buffers_", 26, &n, is_kind::member, is_access::write_new,
                     nullptr)))
    return -1;
  Status s = xyswrit(m, "l", int64_t{4});
  if (!failed(s)) s = xyswrit(m, "d", x);
  if (!failed(s)) s = xyswrit(m, "*c", int32_t(g.size()), g.data());
  xysclos(m, 1);
  return failed(s) ? -1 : n;
}

}  // namespace document_test
