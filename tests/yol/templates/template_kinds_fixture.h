// Template elements of the classes below TEMPLATE.TEMPLATE made through the
// class system, and their streams built by hand and read back through
// `restore_yourself`, with a string table read from hand-built bytes.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "tests/yol/persist/persist_fixture.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/template_element.h"

namespace testing_support {

class TemplateKindsTest : public PersistTest {
 public:
  using PersistTest::Bytes;

 protected:
  void TearDown() override {
    for (StringTable* t : tables_) EXPECT_EQ(del_table(t), 0);
    tables_.clear();
    PersistTest::TearDown();
  }

  // A new element of TEMPLATE.<cls> keeping its texts in the task's store.
  Object* make(std::string_view cls, std::vector<AttributeItem> extra = {}) {
    extra.insert(extra.begin(), item_obj(attr::string_manager, manager_));
    Object* element = nullptr;
    EXPECT_EQ(host_new_inst("template", cls, &element, nullptr, size32(extra.size()), extra.data()),
              0)
        << cls;
    return element;
  }

  // A string table in reading mode whose index i is texts[i].
  StringTable* strings(const std::vector<std::string>& texts) {
    Bytes b;
    b.i16(size32(texts.size()));
    for (const auto& t : texts) b.i32(1).i16(0x04).counted(t);  // one header value: a plain text
    StringTable* t = nullptr;
    EXPECT_EQ(string_table_from_bytes(manager_, b.b.data(), static_cast<int64_t>(b.b.size()), &t), 0);
    if (t) tables_.push_back(t);
    return t;
  }

  // The base section up to its end tag, with the given flags on.
  static Bytes& base_head(Bytes& b, std::initializer_list<int32_t> bits = {}) {
    uint8_t flags[kFlagAreaSize] = {};
    for (int32_t bit : bits) put_flag_bit(flags, bit, true);
    b.i16(613).i64(1).i16(105).i32(kFlagAreaSize);
    for (uint8_t f : flags) b.u8(f);
    b.i16(615).i32(kFlagAreaSize);
    for (int32_t i = 0; i < kFlagAreaSize; ++i) b.u8(0);
    return b;
  }
  // A whole base section without attributes or objects.
  static Bytes& base_section(Bytes& b, std::initializer_list<int32_t> bits = {}) {
    return base_head(b, bits).i16(614);
  }

  // restore_yourself of the element over the bytes.
  static Status restore(Object* element, const Bytes& def, StringTable* table, Object* path_manager = nullptr) {
    TaggedCursor cursor(def.b.data(), static_cast<int64_t>(def.b.size()));
    AttributeItem items[4] = {item_ptr(attr::positional, &cursor), item_ptr(attr::positional, table), item_obj(attr::positional, path_manager),
                              item_obj(attr::positional, nullptr)};
    return send(element, 184, items);
  }

  // One attribute through get_attrs (status 0x80008002 when it is not set).
  static AttributeItem attribute(Object* element, int16_t id, uint16_t type, Status* status = nullptr) {
    AttributeItem it = item_of(id, type);
    Status s = send(element, sel::get_attrs, it);
    if (status) *status = s;
    return it;
  }

  std::vector<StringTable*> tables_;
};

}  // namespace testing_support
