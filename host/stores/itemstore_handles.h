// Open stores and their handles: the registry that turns an IsHandle into its
// handle record, and the table of store files open in this process (all handles
// of one file share its database). Internal to the item store.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/stores/handle_registry.h"
#include "host/stores/itemstore.h"
#include "host/stores/itemstore_db.h"
#include "host/stores/itemstore_stream_writer.h"
#include "host/stores/itemstore_stream_reader.h"

// One store file open in this process.
struct OpenStore {
  std::string file;
  std::string library;  // upper case
  std::string member;   // upper case
  std::unique_ptr<StoreDb> db;
  int32_t store_handles = 0;  // handles of kind 1 open on it
};

struct Handle {
  IsHandle id = 0;
  std::shared_ptr<OpenStore> store;
  int32_t kind = 0;
  int64_t item = 0;            // the item's row; 0 while a new member waits for its close
  int32_t access = 0;          // 1, 2 or 8
  bool store_writable = false; // its store handle was opened for writing
  bool writing = false;        // holds a level of the store's write transaction
  IsHandle parent = 0;
  std::vector<IsHandle> children;
  // A member or link being read.
  StreamReader reader;
  size_t position = 0;
  // A member or link being written: the row its close stores, and its bytes.
  ItemRow pending;
  StreamWriter writer;
  bool replace_attributes = false;
  bool made_placeholder = false;  // a new copy's row was made at the open
  Status write_failure = 0;
  // A directory being listed: the last entry handed out.
  int64_t listed = 0;
  // Read holds taken on the store through this handle, let go at its close.
  int32_t read_holds = 0;
  // What the open record points into (until the close) and what xysinfo points
  // into (until the next xysinfo).
  std::string record_info, record_label;
  std::string info_path, info_block, info_label, info_target;
};

// The item store's handles (kind bits 0, a full 32-bit generation); add also
// writes the handle into its record.
class HandleTable {
 public:
  static HandleTable& instance();
  IsHandle add(std::unique_ptr<Handle> handle);
  Handle* find(IsHandle id) const { return handles_.find(id); }
  std::unique_ptr<Handle> take(IsHandle id) { return handles_.remove(id); }
  int32_t count() const { return handles_.size(); }

 private:
  HandleRegistry<Handle> handles_;
};

// Store files open in this process, by file name.
std::map<std::string, std::shared_ptr<OpenStore>>& open_stores();
// Every public item-store call runs under this lock.
std::recursive_mutex& itemstore_lock();
