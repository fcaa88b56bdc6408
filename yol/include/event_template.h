// The instance data of a TEMPLATE.EVENT: the template part every template
// level shares, then the event's own commands. The run time (markup module)
// restores and resolves them, the template compiler builds and writes them.
#pragma once
#include "yol/include/event_records.h"
#include "yol/include/template_element.h"

struct EventTemplateData : TemplateData {
  EventData event;
};

inline EventData* event_data(Object* event) { return &static_cast<EventTemplateData*>(template_data(event))->event; }

// The files an event writes to (its attribute 772, a word in any case).
namespace evfile {
constexpr int32_t body = 1, contents = 2, pages = 3, frame = 4, stylesheet = 5, code = 6, data = 7, fallback = 8;
}  // namespace evfile
