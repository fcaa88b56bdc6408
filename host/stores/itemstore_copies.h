// Reading many numbered copies of one name at once: a walk that follows a
// chain of copies (a document's "_entry_" members, each naming the next) in
// mostly rising numbers takes a window of them per query instead of one
// information call per copy.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/status.h"
#include "host/stores/itemstore.h"

// One copy of a name, without its data.
struct ItemCopy {
  int32_t number = 0;
  int32_t size = 0;  // bytes of a member, as xysinfo reports it
  std::string info;  // the entry information block
  std::string label;
};

// The copies of `name` in a store or directory handle numbered `from` or
// above, in number order, at most `most` of them, into *out (emptied first).
// A handle of another kind answers is_st::wrong_kind.
Status itemstore_copies(IsHandle directory, const std::string& name, int32_t from, int32_t most,
                        std::vector<ItemCopy>* out);
