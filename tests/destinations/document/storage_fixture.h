// A grown document for the storage operations: calls of the operations by
// selector, readers of pooled items, and the invariant checker run on demand.
#pragma once
#include <string>
#include <vector>

#include "store_checker.h"
#include "tree_fixture.h"

namespace document_test {

class StorageTest : public TreeTest {
 protected:
  Status op(int32_t selector, std::vector<AttributeItem> items, Object* d = nullptr) {
    return send(d ? d : d_, selector, std::span<AttributeItem>(items));
  }
  Status del(const std::string& path, std::vector<AttributeItem> extra = {}) {
    extra.insert(extra.begin(), item_text(attr::positional, path));
    return op(sel::delete_storage, extra);
  }
  Status copy(const std::string& to, const std::string& from, std::vector<AttributeItem> extra = {},
              Object* d = nullptr) {
    extra.insert(extra.begin(), {item_text(attr::positional, to), item_text(attr::positional, from)});
    return op(sel::copy_storage, extra, d);
  }
  Status move(const std::string& to, const std::string& from, std::vector<AttributeItem> extra = {},
              Object* d = nullptr) {
    extra.insert(extra.begin(), {item_text(attr::positional, to), item_text(attr::positional, from)});
    return op(sel::move_storage, extra, d);
  }
  Status hard_link(const std::string& at, const std::string& target, std::vector<AttributeItem> extra = {}) {
    extra.insert(extra.begin(), {item_text(attr::positional, at), item_text(attr::positional, target)});
    return op(sel::link_storage, extra);
  }

  // The problems the invariant checker finds in a store.
  static std::vector<std::string> problems(const std::string& store) {
    IsHandle s = open_store(store);
    std::vector<std::string> found = StoreChecker(s).run();
    xysclos(s, 0);
    return found;
  }
  static int32_t object_count(IsHandle s, int32_t n) { return use_count(s, obj(n)); }
  static std::string obj(int32_t n) { return "_sys_\\_objs_\\_obj_#" + std::to_string(n); }
  // The stored object an entry uses.
  static int32_t object_of(IsHandle s, const std::string& entry) { return header(s, entry).keys[0]; }
};

}  // namespace document_test
