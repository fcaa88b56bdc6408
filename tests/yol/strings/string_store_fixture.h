// A session with a real string store (the destination server and statement
// object are doubles), and short ways to call the store's methods.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "support/yol_session.h"
#include "yol/include/string_manager.h"

namespace testing_support {

class StringStoreTest : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    add_double("SERVER");
    add_double("STATEMENT");
    ASSERT_NE(yoltini(nullptr), nullptr);
    pool_ = wmrpc(0, 4096, 0, session_->context);
    ASSERT_EQ(make_store(&store_), 0);
  }
  void TearDown() override {
    if (store_) host_delete(store_);
    xmpoold(pool_);
    string_hash_hook = nullptr;
    YolSession::TearDown();
  }

  // A store in the test's pool; extra items go to `new` (item 638 ...).
  Status make_store(Object** out, std::vector<AttributeItem> extra = {}) {
    AttributeItem placement = item_ptr(attr::pool, pool_);
    return host_new_inst("yol", "string_manager", out, &placement, size32(extra.size()),
                         extra.data());
  }
  StringManagerData* data(Object* store = nullptr) { return string_manager_data(store ? store : store_); }

  // `add` with item 577 and further items; the handle from item 0.
  StringHandle add(std::string_view text, std::vector<AttributeItem> more = {}, Object* store = nullptr,
                   Status* status = nullptr) {
    std::vector<AttributeItem> items{item_of(attr::positional, ty::handle), item_text(attr::text, text)};
    items.insert(items.end(), more.begin(), more.end());
    return call_add(items, store, status);
  }
  StringHandle add_message(int32_t table, int32_t number, std::vector<AttributeItem> more = {},
                           Status* status = nullptr) {
    std::vector<AttributeItem> items{item_of(attr::positional, ty::handle), item_i32(attr::message_table, table),
                                     item_i32(attr::message_number, number)};
    items.insert(items.end(), more.begin(), more.end());
    return call_add(items, nullptr, status);
  }
  // `add` with the values after `text` as its variable argument list (item 642).
  StringHandle add_va(const char* text, ...) {
    va_list ap;
    va_start(ap, text);
    StringHandle h = add(text, {item_ptr(attr::va_list_ptr, &ap)});
    va_end(ap);
    return h;
  }
  StringHandle call_add(std::vector<AttributeItem>& items, Object* store, Status* status) {
    Status s = wobmth(store ? store : store_, nullptr, sel::add_string, size32(items.size()), items.data());
    if (status) *status = s;
    EXPECT_EQ(items[0].type, ty::handle);
    return static_cast<StringHandle>(items[0].v.ptr);
  }

  // `get` of one handle into the scratch buffer, with further option items.
  std::string get(StringHandle h, std::vector<AttributeItem> options = {}, Object* store = nullptr) {
    std::vector<AttributeItem> items = options;
    AttributeItem handle = item_of(attr::string_handle, ty::handle);
    handle.v.ptr = h;
    items.push_back(handle);
    items.push_back(item_of(attr::buffer, ty::text));
    EXPECT_EQ(wobmth(store ? store : store_, nullptr, sel::get_string, size32(items.size()), items.data()),
              0);
    return std::string(items.back().text_view());
  }

  int32_t length(StringHandle h) {
    AttributeItem items[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::max_length, ty::i32)};
    items[0].v.ptr = h;
    EXPECT_EQ(send(store_, sel::length, items), 0);
    return items[1].v.i32;
  }

  int32_t get_attribute(int16_t id) {
    AttributeItem it = item_of(id, ty::i32);
    EXPECT_EQ(send(store_, sel::get_attrs, it), 0);
    return it.v.i32;
  }

  static AttributeItem handle_item(int16_t id, StringHandle h) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = h;
    return it;
  }

  Pool* pool_ = nullptr;
  Object* store_ = nullptr;
};

}  // namespace testing_support
