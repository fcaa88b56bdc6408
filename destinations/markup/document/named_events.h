// The tagset's events as a document finds them by name (the measured
// destination names every event it sends): each name looked up once and kept,
// also when the tagset has no event of it, while the document's tagset and
// the events stay as they are (every event made or resolved, and another
// tagset, empty the names kept).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "destinations/markup/interpreter/handle_texts.h"

struct Object;

class NamedEvents {
 public:
  // The event of `name` in `tagset` as `lookup` gives it, kept after the first call.
  template <class Lookup>
  Object* find(const void* tagset, std::string_view name, Lookup lookup) {
    const uint64_t now = handle_texts_generation();
    if (tagset != tagset_ || generation_ != now) {
      events_.clear();
      tagset_ = tagset;
      generation_ = now;
    }
    if (auto it = events_.find(name); it != events_.end()) return it->second;
    Object* event = lookup(name);
    events_.emplace(std::string(name), event);
    return event;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  const void* tagset_ = nullptr;
  uint64_t generation_ = 0;
  std::unordered_map<std::string, Object*, Hash, std::equal_to<>> events_;
};
