// Reading many items of a directory at once: a walk that visits a directory's
// items in about the order they were stored (a document's entries and the
// "_entry_" members that chain them) takes a window of them per query instead
// of one information call per item.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"
#include "host/stores/itemstore.h"

// One item as xysinfo describes it, without its data.
struct StoredItem {
  std::string name;
  int32_t number = 0;
  int32_t kind = 0;
  int32_t size = 0;  // bytes of a member, as xysinfo reports it
  int32_t use_count = 0;
  double created = 0;
  double modified = 0;
  std::string info;  // the entry information block
  std::string label;
  std::string path;  // as xysinfo reports it
};

// The item `name` copy `number` (1 or above) of a store or directory handle,
// then the items stored there after it, in the order they were stored, at
// most `most` in all, into *out (emptied first). is_st::not_found when there
// is no such item; a handle of another kind answers is_st::wrong_kind.
Status itemstore_items_from(IsHandle directory, std::string_view name, int32_t number, int32_t most,
                            std::vector<StoredItem>* out);
