// The allocation-failure loop over item-store updates: a member replaced, and a
// directory replaced with the members written below it, each with its Nth store
// write failing; the store must still hold the previous version after each.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "support/failure_loop.h"
#include "support/temp_libraries.h"

using namespace testing_support;

namespace {

IsHandle open_item(IsHandle parent, std::string_view name, int32_t kind, int32_t access, Status* s,
                   OpenRecord* record = nullptr) {
  IsHandle h = 0;
  *s = xysopen(parent, &h, name.data(), size32(name.size()), nullptr, kind, access, record);
  return h;
}

Status write_member(IsHandle dir, std::string_view name, std::string_view bytes) {
  Status s;
  IsHandle m = open_item(dir, name, is_kind::member, is_access::write_new, &s);
  if (failed(s)) return s;
  s = itemstore_append(m, bytes.data(), bytes.size());
  Status c = xysclos(m, 1);
  return failed(s) ? s : c;
}

std::string read_member(IsHandle dir, std::string_view path) {
  OpenRecord r{};
  Status s;
  IsHandle m = open_item(dir, path, is_kind::member, is_access::read | is_access::whole, &s, &r);
  if (failed(s)) return "<failed>";
  std::string bytes(reinterpret_cast<const char*>(r.buffer), static_cast<size_t>(r.length));
  xysclos(m, 0);
  return bytes;
}

// A store in QUVUSER holding version 1: member "m" and directory "d" with "a".
struct StoreEnv {
  StoreEnv() {
    Status s;
    store = open_item(0, "QUVUSER.LOOP", is_kind::store, is_access::update, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(write_member(store, "m", "version 1"), 0);
    IsHandle d = open_item(store, "d", is_kind::directory, is_access::write_new, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(write_member(d, "a", "a 1"), 0);
    EXPECT_EQ(xysclos(d, 1), 0);
  }
  ~StoreEnv() {
    xysclos(store, 1);
    EXPECT_EQ(itemstore_open_handles(), 0);
  }
  TempLibraries libraries{"loop"};
  IsHandle store = 0;
};

Status replace_directory(StoreEnv& e) {
  Status s;
  IsHandle d = open_item(e.store, "d", is_kind::directory, is_access::write_new, &s);
  if (failed(s)) return s;
  Status w = write_member(d, "a", "a 2");
  if (!failed(w)) w = write_member(d, "b", "b 2");
  Status c = xysclos(d, 1);
  return failed(w) ? w : c;
}

void holds_version_1(StoreEnv& e) {
  EXPECT_EQ(read_member(e.store, "m"), "version 1");
  EXPECT_EQ(read_member(e.store, "d\\a"), "a 1");
  EXPECT_EQ(read_member(e.store, "d\\b"), "<failed>");
}

// A new store made (its tables and root in the first transaction).
Status make_store(StoreEnv&) {
  Status s;
  IsHandle h = open_item(0, "QUVUSER.MADE", is_kind::store, is_access::update, &s);
  if (failed(s)) return s;
  return xysclos(h, 0);
}

const FailureCase<StoreEnv> kCases[] = {
    // name                  operation                                                         previous
    {"member replaced", [](StoreEnv& e) { return write_member(e.store, "m", "version 2"); }, holds_version_1},
    {"directory replaced", replace_directory, holds_version_1},
    {"store made", make_store, holds_version_1},
};

YOL_FAILURE_LOOP(ItemStoreLoop, StoreEnv, kCases);

}  // namespace
