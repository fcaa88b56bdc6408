// What the graph compiler's reductions share: texts and handles, the record
// of the source's tokens, the option id of an element, the lists elements
// publish, the axis of a layout and the colour names.
#include <string>

#include "destinations/statgraph/stgcomp.h"
#include "destinations/statgraph/stglist.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/services/title_store.h"
#include "yol/include/yol_services.h"

// A string token is cut from the source itself, from offset to offset + length, so it comes back
// as it was typed. Other kinds, and a string of length zero, answer the token's own text.
std::string stg_raw_text(const StgCall& c, const Token& token) {
  if (token.kind != TokenKind::string || token.length == 0) return token.text;
  return std::string(c.tokens()->source(token.offset, token.offset + token.length));
}

StringHandle stg_handle(const StatGraphData* d, std::string_view text) {
  return yolv::yolstxt(d->string_manager, text.data(), size32(text.size()));
}

// A null handle, a failed lookup and a text of length zero all give the empty string, so a caller
// that must tell them apart has to test the handle first.
std::string stg_text(const StatGraphData* d, StringHandle handle) {
  if (!handle) return {};
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolgstr(d->string_manager, handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

Status stg_save_handle(StatGraphData* d, StringHandle handle) {
  AttributeItem item = item_of(attr::positional, ty::handle);
  item.v.ptr = handle;
  return send(d->source_tokens, sel::add, item);
}

Status stg_save_text(StatGraphData* d, std::string_view text) {
  StringHandle h = stg_handle(d, text);
  return h ? stg_save_handle(d, h) : st::out_of_memory;
}

// The token number indexes d->tokens directly and must be in range; nothing is checked here.
Status stg_save_mark(StatGraphData* d, int32_t token) { return stg_save_handle(d, d->tokens[token]); }

// The item starts at -1 and a failed call answers -1 too, so that value means no option is
// current.
int32_t stg_option_id(Object* element) {
  AttributeItem item = item_i32(attr::positional, -1);
  if (failed(send(element, sel::get_current_optid, item))) return -1;
  return item_int(item);
}

Status stg_set_option_id(Object* element, int32_t id) {
  return send(element, sel::set_current_optid, item_i32(attr::positional, id));
}

// An id of zero or less names no attribute and is turned away before the element is asked. The
// type is tested after the call because an attribute that is not set can come back without an
// object.
Object* stg_held_object(Object* element, int32_t id) {
  if (id <= 0) return nullptr;
  AttributeItem item = item_obj_out(static_cast<int16_t>(id));
  if (failed(send(element, sel::get_attrs, item)) || item.type != ty::object) return nullptr;
  return item.v.obj;
}

// Fills the value at a position, counted from 1, into an item of the wanted type. A failed read
// answers an item of type 0, which callers can test.
AttributeItem stg_list_at(Object* list, int32_t position, uint16_t type) {
  AttributeItem at[2] = {item_i32(attr::position, position), item_of(attr::node_value, type)};
  if (failed(send(list, sel::get, std::span(at)))) return item_of(attr::node_value, 0);
  return at[1];
}

// Goes through the layout's children in order and answers the first axis whose layout_kind equals
// kind. A child that cannot give its kind is passed over, and null means that no axis matched.
Object* stg_find_axis(Object* layout, int32_t kind) {
  Object* children = stg_held_object(layout, attr::element_children);
  const int32_t n = stg_count(children);
  for (int32_t i = 1; i <= n; ++i) {
    Object* child = stg_list_at(children, i, ty::object).v.obj;
    if (!child) continue;
    if (std::string_view(child->cls->layout->class_name) != "STGAXIS") continue;
    AttributeItem own = item_of(attr::layout_kind, ty::i32);
    if (!failed(send(child, sel::get_attrs, own)) && own.status == 0 && item_int(own) == kind) return child;
  }
  return nullptr;
}

// Only the first eight characters are looked up, so a name of twelve characters is known when its
// first eight are. The colour value itself is dropped.
bool stg_known_color(std::string_view name) {
  uint8_t rgb[3];
  return host_colour_rgb(name.substr(0, std::min<size_t>(name.size(), 8)), rgb);
}
