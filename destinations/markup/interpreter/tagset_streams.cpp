/*
 * Keeps named item-store streams under lower-case names, making one on first request and owning it
 * until remove or the destructor deletes it. Callers get plain pointers, which are no longer valid
 * after that.
 */
#include "destinations/markup/interpreter/tagset_streams.h"

#include "host/classes/classes.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"

TagsetStreams::~TagsetStreams() {
  for (auto& [name, stream] : streams_) host_delete(stream);
}

Object* TagsetStreams::find(std::string_view name) const {
  auto it = streams_.find(lower_case(name));
  return it == streams_.end() ? nullptr : it->second;
}

Status TagsetStreams::make(std::string_view name, Object** stream) {
  const std::string key = lower_case(name);
  // An existing stream is handed back as it is, so names differing only in case share one.
  if ((*stream = find(key))) return 0;
  AttributeItem placement = item_ptr(attr::task_context, host_current_context());
  AttributeItem named = item_text(attr::name, key);
  Object* made = nullptr;
  Status s = host_new_inst("yol", "stream_itemstore", &made, &placement, 1, &named);
  // Success without an object counts as out of memory, so a null is never stored.
  if (failed(s) || !made) return failed(s) ? s : st::out_of_memory;
  streams_[key] = made;
  *stream = made;
  return 0;
}

void TagsetStreams::remove(std::string_view name) {
  auto it = streams_.find(lower_case(name));
  if (it == streams_.end()) return;
  // Cleared before the delete, so that current does not point to a deleted stream.
  if (current == it->second) current = nullptr;
  host_delete(it->second);
  streams_.erase(it);
}

double TagsetStreams::size(Object* stream) {
  if (!stream) return 0;
  AttributeItem it = item_of(attr::stream_size, ty::dbl);
  // A failed query or an answer of another type counts as size 0.
  if (failed(send(stream, sel::get_attrs, it))) return 0;
  return it.type == ty::dbl ? it.v.d : 0;
}
