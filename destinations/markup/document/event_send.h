// One tagset event sent to a markup document's `event_out` (by the
// document's own selectors and its tables): the event number first, then what kind of call it is (a
// start, a finish, or an empty element that runs both), whether it opens
// the document's current style, the items given, and a continuation into
// the caller's items when there is one.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "host/classes/methods.h"

enum class EventMode { start, finish, empty };

struct EventSend {
  int32_t event;
  EventMode mode = EventMode::start;
  bool styled = false;
  std::string_view name = {};  // sent by name instead of number when not empty
};

Status markup_event(Object* document, EventSend call, std::span<const AttributeItem> items = {}, int32_t count = 0,
                    AttributeItem* continued = nullptr);
inline Status markup_event(Object* document, EventSend call, std::initializer_list<AttributeItem> items,
                           int32_t count = 0, AttributeItem* continued = nullptr) {
  return markup_event(document, call, std::span<const AttributeItem>(items.begin(), items.size()), count, continued);
}

// The document's reserved places: output goes to the place of `handle`
// (rows pass `row` = true) until end_insertion.
Status markup_start_insertion(Object* document, int64_t handle, bool row);
Status markup_end_insertion(Object* document);
