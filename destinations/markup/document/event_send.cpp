/*
 * Builds the item list of one event call in a local array, or in a vector when the list is long,
 * and sends it to the document; two smaller calls send the start and end of an insertion.
 */
#include "destinations/markup/document/event_send.h"

#include <array>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"

namespace {
// The items of most events (a table cell's are the most) fit on the stack;
// more go to the heap.
constexpr size_t kOnStack = 48;
constexpr size_t kOwnItems = 4;  // the event, finish or empty, current style, continuation
}  // namespace

Status markup_event(Object* document, EventSend call, std::span<const AttributeItem> items, int32_t count,
                    AttributeItem* continued) {
  std::array<AttributeItem, kOnStack> room;
  std::vector<AttributeItem> heap;
  AttributeItem* sent = room.data();
  // Room is reserved for all four own items even when fewer are sent: 44 given items still fit the
  // array, 45 go to the heap.
  if (items.size() + kOwnItems > kOnStack) {
    heap.resize(items.size() + kOwnItems);
    sent = heap.data();
  }
  size_t n = 0;
  // The event must come first, since event_out takes items[0] as the event; a non-empty name wins
  // over the number.
  sent[n++] = call.name.empty() ? item_i32(0, call.event) : item_text(0, call.name);
  if (call.mode == EventMode::finish) sent[n++] = item_i32(attr::finish, 1);
  if (call.mode == EventMode::empty) sent[n++] = item_i32(attr::empty, 1);
  if (call.styled) sent[n++] = item_i32(attr::event_current_style, 1);
  for (const AttributeItem& it : items) sent[n++] = it;
  if (continued) sent[n++] = gen_continue(count, continued);
  return send(document, sel::event_out, std::span(sent, n));
}

Status markup_start_insertion(Object* document, int64_t handle, bool row) {
  if (row) return send(document, sel::start_insertion, item_i64(attr::positional, handle), item_i32(attr::keep_key, 1));
  return send(document, sel::start_insertion, item_i64(attr::positional, handle));
}

Status markup_end_insertion(Object* document) { return send(document, sel::end_insertion); }
