/*
 * Keeps the process-wide handle table, store map and lock as function-local statics, each built on
 * first use.
 */
#include "host/stores/itemstore_handles.h"

HandleTable& HandleTable::instance() {
  static HandleTable table;
  return table;
}

IsHandle HandleTable::add(std::unique_ptr<Handle> handle) {
  // Taken before the move, which leaves handle empty; the id exists only afterwards.
  Handle* record = handle.get();
  IsHandle id = handles_.add(std::move(handle));
  record->id = id;
  return id;
}

std::map<std::string, std::shared_ptr<OpenStore>>& open_stores() {
  static std::map<std::string, std::shared_ptr<OpenStore>> stores;
  return stores;
}

std::recursive_mutex& itemstore_lock() {
  static std::recursive_mutex lock;
  return lock;
}
