/*
 * Hands out numeric handles for objects and keeps three process-wide things: the handle table, the
 * map of open stores and a lock. add() puts an object into a freed or new slot, find() lends a
 * pointer while the table keeps ownership, and take() gives the object back and frees its slot.
 * The table's methods do not take itemstore_lock() themselves.
 */
#include "host/itemstore_handles.h"

HandleTable& HandleTable::instance() {
  static HandleTable table;
  return table;
}

// A handle is (generation << 32) | (slot + 1): a slot used again gets a new
// generation, so an old handle of it finds nothing.
IsHandle HandleTable::add(std::unique_ptr<Handle> handle) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  // Generation 0 is skipped on wrap-around. The first handle is 0x100000001; once slot 0 is freed
  // and used again, its handle is 0x200000001.
  if (++slot.generation == 0) slot.generation = 1;
  IsHandle id = (static_cast<uint64_t>(slot.generation) << 32) | (static_cast<uint64_t>(index) + 1);
  handle->id = id;
  slot.handle = std::move(handle);
  ++count_;
  return id;
}

Handle* HandleTable::find(IsHandle id) const {
  uint64_t index = (id & 0xFFFFFFFFu);
  if (index == 0 || index > slots_.size()) return nullptr;
  const Slot& slot = slots_[index - 1];
  if (!slot.handle || slot.generation != static_cast<uint32_t>(id >> 32)) return nullptr;
  return slot.handle.get();
}

std::unique_ptr<Handle> HandleTable::take(IsHandle id) {
  // Checked first, so a handle taken twice does not put its slot on the free list twice.
  if (!find(id)) return nullptr;
  uint32_t index = static_cast<uint32_t>(id & 0xFFFFFFFFu) - 1;
  free_.push_back(index);
  --count_;
  return std::move(slots_[index].handle);
}

std::map<std::string, std::shared_ptr<OpenStore>>& open_stores() {
  static std::map<std::string, std::shared_ptr<OpenStore>> stores;
  return stores;
}

std::recursive_mutex& itemstore_lock() {
  static std::recursive_mutex lock;
  return lock;
}
