// The name table of the document events, and the status of a faulty item.
#include "destinations/generic/gendoc/event_views.h"

#include <algorithm>
#include <array>
#include <string>

#include "host/log.h"

namespace ev {
namespace {
// The `...` swallows whatever a row lists after bind_, so a row may carry more columns than this
// table keeps.
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  EventName{sel::name, text_, levels_, Reach::reach_, BindAs::bind_},
constexpr EventName kNames[] = {
#include "destinations/generic/gendoc/document_events.def"
};
static_assert(std::size(kNames) == 66, "GENDOC.DOCUMENT declares 66 events");
}  // namespace

std::span<const EventName> event_names() { return kNames; }

// Linear search in table order. An unknown selector gives null; otherwise the pointer leads into
// the static table and must not be freed.
const EventName* event_name(int32_t selector) {
  const auto* it = std::find_if(std::begin(kNames), std::end(kNames),
                                [selector](const EventName& e) { return e.selector == selector; });
  return it == std::end(kNames) ? nullptr : it;
}

// A selector missing from the table still gets its message text, with "?" as the event name. Any
// fault other than kAbsent counts as a wrong type.
Status item_fault(int32_t selector, std::string_view item, int fault) {
  const EventName* e = event_name(selector);
  wrmksub({std::string(e ? e->text : std::string_view{"?"}), std::string(item)});
  return fault == kAbsent ? item_absent : item_type;
}
}  // namespace ev
