#include "destinations/markup/document/event_send.h"

#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"

Status markup_event(Object* document, EventSend call, std::span<const AttributeItem> items, int32_t count,
                    AttributeItem* continued) {
  std::vector<AttributeItem> sent;
  sent.reserve(items.size() + 4);
  sent.push_back(call.name.empty() ? item_i32(0, call.event) : item_text(0, call.name));
  if (call.mode == EventMode::finish) sent.push_back(item_i32(attr::finish, 1));
  if (call.mode == EventMode::empty) sent.push_back(item_i32(attr::empty, 1));
  if (call.styled) sent.push_back(item_i32(attr::event_current_style, 1));
  sent.insert(sent.end(), items.begin(), items.end());
  if (continued) sent.push_back(gen_continue(count, continued));
  return send(document, sel::event_out, std::span(sent));
}

Status markup_start_insertion(Object* document, int64_t handle, bool row) {
  if (row) return send(document, sel::start_insertion, item_i64(attr::positional, handle), item_i32(attr::keep_key, 1));
  return send(document, sel::start_insertion, item_i64(attr::positional, handle));
}

Status markup_end_insertion(Object* document) { return send(document, sel::end_insertion); }
