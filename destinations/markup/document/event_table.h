// The numbered events of a markup document: one entry per event number with
// the event's name and the tagset's event of that name, looked up the first
// time the number is sent and kept. A number whose name the tagset lacks
// (and no default event stands in) is marked, so that later sends of it cost
// one test. A document without an adapter owns its table; documents of one
// adapter share the adapter's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"

struct Object;

class EventTable {
 public:
  // The tagset's event of a name, or null.
  using Lookup = std::function<Object*(std::string_view name)>;

  // The 223 events of the shared event-name table, none looked up yet.
  EventTable();

  // The event a number selects, or null: a number outside the table or
  // marked undefined gives none; else the event kept, or the tagset's of
  // the entry's name, or the default event, which is then kept. *name is
  // the entry's name (also when the default event stands in).
  Object* find(int32_t number, const Lookup& lookup, Object* default_event, std::string_view* name);
  // The event of a number once a find has bound it, with its name; null
  // before (then find binds it) or for a number outside the table.
  Object* found(int32_t number, std::string_view* name) const {
    if (number < 0 || number >= count()) return nullptr;
    const Entry& e = entries_[static_cast<size_t>(number)];
    if (!e.event) return nullptr;
    *name = e.name;
    return e.event;
  }
  int32_t count() const { return size32(entries_.size()); }
  // Forgets every event looked up (a new tagset is bound).
  void reset();

 private:
  struct Entry {
    std::string name;
    bool undefined = false;
    Object* event = nullptr;
  };
  std::vector<Entry> entries_;
};
