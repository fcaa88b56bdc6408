// A session for the data-object tests: the task's string store, a real item
// store, and a recording reader (TEST.READER) whose `process_data` logs the six
// items of every call, copies the rows offered and answers from a script.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/core/conditions.h"
#include "host/core/narrowing.h"
#include "host/services/print.h"
#include "support/class_builder.h"
#include "yol/data/data_object.h"
#include "yol/persist/persist_fixture.h"
#include "yol/include/string_services.h"

namespace testing_support {

struct Delivery {
  bool has_rows;                 // item [0] was not null
  int32_t rows;                  // item [1]
  int32_t code;                  // item [2]
  std::vector<uint8_t> bytes;    // the rows offered
  int32_t reader_items;          // count of item [5]
};

struct Answer {
  int32_t consumed;
  int32_t disposition;
};

struct Recorder {
  int32_t row_length = 0;
  std::vector<Delivery> calls;
  std::deque<Answer> script;     // answers in order; then (-1, 1)
  Status fail_with = 0;          // a failing reader
};

inline Recorder& recorder() {
  static Recorder r;
  return r;
}

inline Status reader_process(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Recorder& r = recorder();
  if (count != 6) return st::bad_item;
  Delivery d{items[0].v.ptr != nullptr, items[1].v.i32, items[2].v.i32, {}, items[5].v.counted.len};
  if (d.has_rows && d.rows > 0) {
    const auto* p = static_cast<const uint8_t*>(items[0].v.ptr);
    d.bytes.assign(p, p + int64_t{d.rows} * r.row_length);
  }
  r.calls.push_back(std::move(d));
  if (r.fail_with) return r.fail_with;
  if (!r.script.empty()) {
    items[3].v.i32 = r.script.front().consumed;
    items[4].v.i32 = r.script.front().disposition;
    r.script.pop_front();
  }
  return 0;
}

class DataTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    recorder() = Recorder{};
    host_step_conditions_clear();
    add_test_class({"TEST", "READER", "BASE.OBJECT", 16, {{sel::process_data, reader_process, 1}}, {}});
  }
  void TearDown() override {
    for (Object* o : readers_) host_delete(o);
    readers_.clear();
    host_print_line_size_override(0);
    PersistTest::TearDown();
  }

  StringHandle h(std::string_view text) { return yolstxt(manager_, text.data(), size32(text.size())); }
  AttributeItem name(std::string_view text, int16_t id = attr::name) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = h(text);
    return it;
  }

  Object* make_data() {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
    return o;
  }
  static Status send(Object* o, int32_t selector, std::vector<AttributeItem> items = {}) {
    return wobmth(o, nullptr, selector, size32(items.size()), items.data());
  }
  static int32_t attribute(Object* o, int16_t id) {
    AttributeItem it = item_of(id, ty::i32);
    wobmth(o, nullptr, sel::get_attrs, 1, &it);
    return it.v.i32;
  }
  static ColumnRecord* column(Object* o, int32_t number) {
    AttributeItem items[2] = {item_i32(attr::column_number, number), item_of(attr::column_record, 0)};
    return failed(wobmth(o, nullptr, sel::col_info, 2, items)) ? nullptr
                                                                   : static_cast<ColumnRecord*>(items[1].v.ptr);
  }
  // Initialises the object and tells the recorder its row length.
  Status init(Object* o) {
    Status s = send(o, sel::dsup_init);
    recorder().row_length = attribute(o, attr::row_length);
    return s;
  }
  // A recording reader registered on the object; its transfer record.
  TransferRecord* reader(Object* data, std::vector<AttributeItem> extra = {}) {
    Object* r = nullptr;
    EXPECT_EQ(host_new_inst("test", "reader", &r, nullptr), 0);
    readers_.push_back(r);
    std::vector<AttributeItem> items = {item_of(102, ty::pointer), item_obj(763, r),
                                        item_i32(764, sel::process_data)};
    items.insert(items.end(), extra.begin(), extra.end());
    EXPECT_EQ(wobmth(data, nullptr, sel::init_transfer, size32(items.size()), items.data()), 0);
    return static_cast<TransferRecord*>(items[0].v.ptr);
  }
  Status put(Object* o, std::vector<AttributeItem> items = {}) { return send(o, sel::put, items); }
  Status term(Object* o, std::vector<AttributeItem> items = {}) { return send(o, sel::term, items); }

  // The int32 values at an offset of every row recorded, in order.
  static std::vector<int32_t> ints_at(int32_t offset) {
    std::vector<int32_t> out;
    for (const Delivery& d : recorder().calls)
      for (int32_t r = 0; r < d.rows; ++r) {
        int32_t v = 0;
        std::memcpy(&v, d.bytes.data() + int64_t{r} * recorder().row_length + offset, 4);
        out.push_back(v);
      }
    return out;
  }

  std::vector<Object*> readers_;
};

}  // namespace testing_support
