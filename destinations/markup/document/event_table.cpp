/*
 * Binds event numbers, which are positions in yolevtlist, to event objects on first use and keeps
 * the outcome, found or not, until reset.
 */
#include "destinations/markup/document/event_table.h"

#include "yol/include/tagset_vocabulary.h"

EventTable::EventTable() {
  entries_.reserve(yolevtlist.size());
  for (std::string_view name : yolevtlist) entries_.push_back({std::string(name)});
}

Object* EventTable::find(int32_t number, const Lookup& lookup, Object* default_event, std::string_view* name) {
  if (number < 0 || number >= count()) return nullptr;
  Entry& e = entries_[static_cast<size_t>(number)];
  if (e.undefined) return nullptr;
  *name = e.name;
  if (!e.event) e.event = lookup ? lookup(e.name) : nullptr;
  // The default is kept like a real match, so a different default_event passed later is ignored.
  if (!e.event) e.event = default_event;
  if (!e.event) e.undefined = true;
  return e.event;
}

void EventTable::reset() {
  for (Entry& e : entries_) {
    e.undefined = false;
    e.event = nullptr;
  }
}
