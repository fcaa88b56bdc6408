// A session with the task's real string store and a real item store in a
// temporary QUVUSER, for the tests of what objects persist: members written
// through the writers and read back through the cursor.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"

namespace testing_support {

class PersistTest : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    manager_ = with_string_store();
    ASSERT_NE(manager_, nullptr);
    store_ = open_store("QUVUSER.PERSIST");
  }
  void TearDown() override {
    for (IsHandle h : open_) xysclos(h, 1);
    open_.clear();
    YolSession::TearDown();
    EXPECT_EQ(itemstore_open_handles(), 0) << "a test left handles open";
  }

  // A new store (write-new) whose root carries the given kind bytes; kept open
  // until the test ends.
  IsHandle open_store(std::string_view name, std::vector<uint8_t> kind = {}, int32_t access = is_access::write_new) {
    OpenRecord r{};
    kinds_.push_back(std::move(kind));
    r.info = kinds_.back().empty() ? nullptr : kinds_.back().data();
    r.info_length = size32(kinds_.back().size());
    IsHandle h = 0;
    Status s = xysopen(0, &h, name.data(), size32(name.size()), nullptr, is_kind::store, access, &r);
    EXPECT_EQ(s, 0) << name;
    if (h) open_.push_back(h);
    return h;
  }
  void close(IsHandle h) {
    std::erase(open_, h);
    EXPECT_EQ(xysclos(h, 1), 0);
  }

  // A member opened for writing; the caller closes it with xysclos(m, 1).
  static IsHandle begin_member(IsHandle dir, std::string_view name) {
    IsHandle m = 0;
    EXPECT_EQ(xysopen(dir, &m, name.data(), size32(name.size()), nullptr, is_kind::member,
                      is_access::write_new, nullptr),
              0);
    return m;
  }
  // A member's bytes read whole (empty when it cannot be opened).
  static std::vector<uint8_t> member_bytes(IsHandle dir, std::string_view name) {
    OpenRecord r{};
    IsHandle m = 0;
    if (failed(xysopen(dir, &m, name.data(), size32(name.size()), nullptr, is_kind::member,
                       is_access::read | is_access::whole, &r)))
      return {};
    std::vector<uint8_t> bytes(r.buffer, r.buffer + r.length);
    xysclos(m, 1);
    return bytes;
  }
  static void put_member(IsHandle dir, std::string_view name, const std::vector<uint8_t>& bytes) {
    IsHandle m = begin_member(dir, name);
    ASSERT_EQ(itemstore_append(m, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(xysclos(m, 1), 0);
  }

  // `string_table` on a store: the table, with its status in *status.
  StringTable* table(IsHandle dir, int32_t mode, Status* status = nullptr, std::string_view name = "_strings_",
                     Object* manager = nullptr) {
    AttributeItem items[4] = {item_of(attr::positional, ty::pointer), item_stream(attr::positional, dir), item_text(attr::positional, name), item_i32(attr::positional, mode)};
    Status s = send(manager ? manager : manager_, sel::string_table, items);
    if (status) *status = s;
    else EXPECT_EQ(s, 0);
    return static_cast<StringTable*>(items[0].v.ptr);
  }
  Status del_table(StringTable* t) {
    AttributeItem it = item_ptr(attr::positional, t);
    return send(t ? t->owner : manager_, sel::del_string_table, it);
  }

  std::string text(StringHandle h, Object* manager = nullptr) {
    Status s = -1;
    std::string t = yolgstr_copy(manager ? manager : manager_, h, &s);
    EXPECT_EQ(s, 0);
    return t;
  }

  // Big-endian bytes built by hand, for golden and damaged members.
  struct Bytes {
    std::vector<uint8_t> b;
    Bytes& pad(size_t to) {
      while (b.size() % to) b.push_back(0);
      return *this;
    }
    Bytes& u8(uint8_t v) {
      b.push_back(v);
      return *this;
    }
    Bytes& i16(int32_t v) {
      pad(2);
      b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
      return *this;
    }
    Bytes& i32(int64_t v) {
      pad(4);
      for (int k = 3; k >= 0; --k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
      return *this;
    }
    Bytes& i64(int64_t v) {
      pad(8);
      for (int k = 7; k >= 0; --k) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
      return *this;
    }
    Bytes& text(std::string_view s) {
      b.insert(b.end(), s.begin(), s.end());
      return *this;
    }
    Bytes& counted(std::string_view s) { return i32(static_cast<int64_t>(s.size())).text(s); }
  };

  TempLibraries libraries_{"persist", TempLibraries::Help::present};
  Object* manager_ = nullptr;
  IsHandle store_ = 0;
  std::vector<IsHandle> open_;
  std::vector<std::vector<uint8_t>> kinds_;
};

}  // namespace testing_support
