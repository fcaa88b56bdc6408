// A TEMPLATE.EVENT's data reached from the event alone (its own class gives
// the level), and the files an event writes to.
#pragma once
#include "yol/include/event_records.h"
#include "yol/include/template_element.h"

inline EventData* event_data(Object* event) { return event_data(event, event->cls); }

// The files an event writes to (its attribute 772, a word in any case).
namespace evfile {
constexpr int32_t body = 1, contents = 2, pages = 3, frame = 4, stylesheet = 5, code = 6, data = 7, fallback = 8;
}  // namespace evfile
