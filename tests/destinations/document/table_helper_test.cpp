// The table helper: rows of a data object stored under a directory in the
// stored format, and read back row by row.
#include <cstring>
#include <vector>

#include "yol/data/data_fixture.h"

namespace testing_support {
namespace {

class TableHelper : public DataTest {
 protected:
  void TearDown() override {
    if (helper_) host_delete(helper_);
    if (data_) host_delete(data_);
    DataTest::TearDown();
  }
  // A data object of an int32 and a text of width 5, initialised.
  void make_table() {
    data_ = make_data();
    ASSERT_EQ(send(data_, sel::new_col, {name("n"), item_i32(attr::value_type, coltype::i32)}), 0);
    ASSERT_EQ(send(data_, sel::new_col, {name("t"), item_i32(attr::value_type, coltype::counted),
                                        item_i32(attr::length, 5)}),
              0);
    ASSERT_EQ(init(data_), 0);
    ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper_, nullptr), 0);
  }
  std::vector<uint8_t> rows(std::vector<std::pair<int32_t, std::string>> values) {
    const int32_t length = attribute(data_, attr::row_length);
    std::vector<uint8_t> out(values.size() * size_t(length));
    for (size_t r = 0; r < values.size(); ++r) {
      uint8_t* row = out.data() + r * size_t(length);
      std::memcpy(row + column(data_, 1)->row_offset, &values[r].first, 4);
      const int32_t n = int32_t(values[r].second.size());
      std::memcpy(row + column(data_, 2)->row_offset - 4, &n, 4);
      std::memcpy(row + column(data_, 2)->row_offset, values[r].second.data(), size_t(n));
    }
    return out;
  }
  void store(std::vector<uint8_t>& bytes, int32_t count) {
    ASSERT_EQ(send(helper_, sel::begin_process_data,
                   {item_obj(0, data_), item_obj(0, manager_), item_stream(0, store_), item_obj(0, nullptr)}),
              0);
    ASSERT_EQ(send(helper_, sel::process_data, {item_ptr(0, bytes.data()), item_i32(0, count), item_i32(0, 1)}), 0);
    ASSERT_EQ(send(helper_, sel::end_process_data), 0);
  }
  std::vector<uint8_t> member(const char* path) {
    IsHandle m = 0;
    OpenRecord r{};
    EXPECT_EQ(xysopen(store_, &m, path, int32_t(std::strlen(path)), nullptr, is_kind::member,
                      is_access::read | is_access::whole, &r),
              0);
    std::vector<uint8_t> out(r.buffer, r.buffer + r.length);
    xysclos(m, 1);
    return out;
  }
  Object* data_ = nullptr;
  Object* helper_ = nullptr;
};

// Two rows of an int32 and a text: "l" 4, then i, *c, i, *c; "_info_" 4, 2, 1.
TEST_F(TableHelper, TwoRowsInTheStoredFormat) {
  make_table();
  std::vector<uint8_t> bytes = rows({{7, "ab"}, {-1, "xyz"}});
  store(bytes, 2);
  const std::vector<uint8_t> buffers = {0, 0, 0, 0, 0, 0, 0, 4,  0, 0, 0, 7,   0,   0,   0,   2, 'a', 'b',
                                        0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3, 'x', 'y', 'z'};
  EXPECT_EQ(member("_data_\\_buffers_"), buffers);
  const std::vector<uint8_t> info = {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1};
  EXPECT_EQ(member("_data_\\_info_"), info);
  EXPECT_NE(xysinfo(store_, nullptr, "_data_\\_strings_", 16, 0, is_info::kind), 0) << "no string column";
}

// Read back into a row buffer, then the end code after the last row; {2, 2}
// selects one column.
TEST_F(TableHelper, RowsComeBackAndThenTheEndCode) {
  make_table();
  std::vector<uint8_t> bytes = rows({{7, "ab"}, {-1, "xyz"}});
  store(bytes, 2);
  ASSERT_EQ(send(helper_, sel::attach, {item_obj(0, data_), item_obj(0, manager_), item_stream(0, store_)}), 0);
  std::vector<uint8_t> row(size_t(attribute(data_, attr::row_length)));
  const int32_t at_n = column(data_, 1)->row_offset, at_t = column(data_, 2)->row_offset;
  for (const auto& [n, t] : std::vector<std::pair<int32_t, std::string>>{{7, "ab"}, {-1, "xyz"}}) {
    AttributeItem items[2] = {item_ptr(attr::buffer, row.data()), item_of(attr::at_end, ty::i32)};
    ASSERT_EQ(wobmth(helper_, nullptr, sel::next, 2, items), 0);
    EXPECT_EQ(items[1].v.i32, 0);
    int32_t got = 0, length = 0;
    std::memcpy(&got, row.data() + at_n, 4);
    std::memcpy(&length, row.data() + at_t - 4, 4);
    EXPECT_EQ(got, n);
    ASSERT_EQ(length, int32_t(t.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data() + at_t), t.size()), t);
  }
  AttributeItem end = item_of(attr::at_end, ty::i32);
  ASSERT_EQ(wobmth(helper_, nullptr, sel::next, 1, &end), 0);
  EXPECT_EQ(end.v.i32, 1);
  int32_t list[2] = {2, 2};
  AttributeItem selection = item_of(attr::columns_read, ty::list);
  selection.p.ptr = list;
  selection.v.counted.len = 2;
  ASSERT_EQ(send(helper_, sel::attach,
                 {item_obj(0, data_), item_obj(0, manager_), item_stream(0, store_), selection}),
            0);
  AttributeItem selected = item_of(attr::column_count, ty::i32);
  ASSERT_EQ(wobmth(helper_, nullptr, sel::get_attrs, 1, &selected), 0);
  EXPECT_EQ(selected.v.i32, 1);
}

}  // namespace
}  // namespace testing_support
