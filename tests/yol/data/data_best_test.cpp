// Best formats: the rows are held back until `term` when they do not fit one
// buffer (spilled through the table helper and replayed), measured directly
// when they do, "E" when not even the integer part fits, and measured again
// from the declared format after a group end.
#include <vector>

#include "data_fixture.h"

namespace testing_support {
namespace {

// What the width reader saw of column 1 at each call.
struct Seen {
  int32_t rows, code, width, decimals;
};
std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}
Object*& watched() {
  static Object* o = nullptr;
  return o;
}

Status width_reader(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable* callable) {
  AttributeItem first = item_i32(attr::column_number, 1);
  AttributeItem record = item_of(attr::column_record, 0);
  AttributeItem info[2] = {first, record};
  wobmth(watched(), nullptr, sel::col_info, 2, info);
  const auto* c = static_cast<ColumnRecord*>(info[1].v.ptr);
  seen().push_back({items[1].v.i32, items[2].v.i32, c->format_width, c->decimals});
  return reader_process(self, context, selector, count, items, callable);
}

class BestFormats : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    seen().clear();
    add_test_class({"TEST", "WIDTH_READER", "BASE.OBJECT", 16, {{sel::process_data, width_reader, 1}}, {}});
  }
  void TearDown() override {
    if (reader_) host_delete(reader_);
    if (watched()) host_delete(watched());
    watched() = nullptr;
    DataTest::TearDown();
  }
  // A table of one best-format number column over `values`, two rows a buffer.
  Object* table(double* values, int32_t width = 8, int32_t decimals = 2) {
    Object* o = make_data();
    watched() = o;
    EXPECT_EQ(send(o, sel::set_attrs, {item_i32(attr::rows_per_buffer, 2)}), 0);
    EXPECT_EQ(send(o, sel::new_col, {name("x"), item_ptr(attr::source, values), item_i32(attr::best_formats, 1),
                                     item_i32(attr::col_width, width), item_i32(attr::decimals, decimals)}),
              0);
    EXPECT_EQ(init(o), 0);
    EXPECT_EQ(host_new_inst("test", "width_reader", &reader_, nullptr), 0);
    EXPECT_EQ(send(o, sel::init_transfer, {item_of(attr::transfer, ty::pointer), item_obj(763, reader_),
                                           item_i32(764, sel::process_data)}),
              0);
    return o;
  }
  static std::vector<double> doubles() {
    std::vector<double> out;
    for (const Delivery& d : recorder().calls)
      for (int32_t r = 0; r < d.rows; ++r) {
        double v = 0;
        std::memcpy(&v, d.bytes.data() + int64_t{r} * recorder().row_length, 8);
        out.push_back(v);
      }
    return out;
  }
  // Whether the object's rows are being spilled to the table helper now.
  static bool spilling(Object* o) { return data_of_table(o)->spill_store != nullptr; }
  Object* reader_ = nullptr;
};

TEST_F(BestFormats, RowsBeyondABufferWaitForTerm) {
  double values[5] = {1, 22.5, 333.25, 4, 5};
  Object* o = table(values);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 5)}), 0);
  EXPECT_TRUE(recorder().calls.empty()) << "a reader saw rows before term";
  EXPECT_TRUE(spilling(o));
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_FALSE(spilling(o));
  EXPECT_EQ(doubles(), (std::vector<double>{1, 22.5, 333.25, 4, 5}));
  ASSERT_FALSE(seen().empty());
  EXPECT_EQ(seen().back().code, finalcode::end);
  const ColumnRecord* c = column(o, 1);
  for (const Seen& s : seen()) {
    EXPECT_EQ(s.width, c->format_width);
    EXPECT_EQ(s.decimals, c->decimals);
  }
  EXPECT_EQ(c->decimals, 4);  // the largest, 333.25, in 8 places: "333.2500"
  EXPECT_EQ(attribute(o, attr::progress), progress::terminated);
}

TEST_F(BestFormats, RowsWithinABufferAreMeasuredAtTerm) {
  double values[1] = {12.5};
  Object* o = table(values);
  ASSERT_EQ(put(o), 0);
  EXPECT_TRUE(recorder().calls.empty());
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(data_of_table(o)->table_helper, nullptr) << "no spill for rows within one buffer";
  EXPECT_EQ(doubles(), (std::vector<double>{12.5}));
  EXPECT_EQ(seen().back().code, finalcode::end);
  EXPECT_NE(column(o, 1)->decimals, 2);
}

TEST_F(BestFormats, NoRoomForTheIntegerPartGivesE) {
  double values[1] = {123456789};
  Object* o = table(values, 4, 0);
  ASSERT_EQ(put(o), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  const ColumnRecord* c = column(o, 1);
  EXPECT_EQ(c->decimals, 0);
  ASSERT_NE(c->format_name, nullptr);
  EXPECT_EQ(text(c->format_name), "E");
}

// A group end replays its rows with code 2; the next group is measured again
// from the declared format and spills again.
TEST_F(BestFormats, GroupEndStartsAgainFromTheDeclaredFormat) {
  double first[3] = {1000.5, 2, 3}, second[3] = {1, 2, 3};
  Object* o = table(first);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 3)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::group_end, 1)}), 0);
  EXPECT_EQ(doubles(), (std::vector<double>{1000.5, 2, 3}));
  EXPECT_EQ(seen().back().code, finalcode::group);
  const int32_t group_one = seen().back().decimals;
  EXPECT_EQ(column(o, 1)->decimals, 2) << "the declared decimals after the group end";
  EXPECT_EQ(column(o, 1)->format_width, 8);
  recorder().calls.clear();
  seen().clear();
  ASSERT_EQ(send(o, sel::set_col, {item_i32(attr::column_number, 1), item_ptr(attr::source, second)}), 0);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 3)}), 0);
  EXPECT_TRUE(recorder().calls.empty());
  EXPECT_TRUE(spilling(o)) << "each group spills again";
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(doubles(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(seen().back().code, finalcode::end);
  EXPECT_GT(seen().back().decimals, group_one);
}

// A spill begun by flushit before any row still ends: the reader gets its
// final call at term.
TEST_F(BestFormats, SpillWithoutRowsStillEnds) {
  double values[1] = {1};
  Object* o = table(values);
  ASSERT_EQ(send(o, sel::flushit), 0);
  EXPECT_TRUE(spilling(o));
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].rows, 0);
  EXPECT_EQ(seen()[0].code, finalcode::end);
}

}  // namespace
}  // namespace testing_support
