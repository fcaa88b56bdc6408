// The reader methods of TEST.YOLTEST against a small stand-in data object
// whose columns the test lays out: the pass cycle of a row limit, the row
// line per column type, and the kept-rows member.
#include <cstring>

#include "host/stores/itemstore.h"
#include "selftest/reader_state.h"
#include "selftest_fixture.h"
#include "support/class_builder.h"
#include "yol/include/data_records.h"

namespace testing_support {
namespace {

// Plays the data object's part by hand: a small class answers the reader's attribute queries from
// static column records, and the tests send the setup and then deliveries of rows from a fixed
// buffer. What comes back is checked through the rows taken, the control code, the log and the
// stored member. SetUp rebuilds columns and rows for each test, and setup() has to come before
// deliver().
constexpr int32_t kRowLength = 16;

// Two columns: an int32 at 0 and a column of the given type at 8 (4 bytes).
struct FakeColumns {
  ColumnRecord first{};
  ColumnRecord second{};
};
// Static storage keeps the addresses given to the reader valid, but it also carries changes from
// one test to the next, which is why SetUp resets it.
FakeColumns& columns() {
  static FakeColumns c;
  return c;
}

// Fills in only the two attributes it knows; other items stay as they came and the answer is still
// 0.
Status fake_get_attrs(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    // Hands out the live record, not a copy, so a test can change a column's type between
    // deliveries.
    if (items[i].id == attr::first_column) items[i].v.ptr = &columns().first;
    if (items[i].id == attr::row_length) items[i].v.i32 = kRowLength;
  }
  return 0;
}
Status fake_init_transfer(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

class ReaderTest : public SelftestTest {
 protected:
  void SetUp() override {
    SelftestTest::SetUp();
    add_test_class({"TEST", "FAKEDATA", "BASE.OBJECT", 16,
                    {{sel::get_attrs, fake_get_attrs, 1}, {sel::init_transfer, fake_init_transfer, 1}}, {}});
    ASSERT_EQ(host_new_inst("test", "fakedata", &data_, nullptr), 0);
    columns() = FakeColumns{};
    columns().first = ColumnRecord{};
    columns().first.next = &columns().second;
    columns().first.type = coltype::i32;
    columns().first.width = 4;
    columns().first.row_offset = 0;
    columns().second.type = coltype::i32;
    columns().second.width = 4;
    columns().second.row_offset = 8;
    for (int32_t r = 0; r < 14; ++r) {
      // Both columns of row r hold r + 1, so the first row reads 1 and the last 14.
      const int32_t v = r + 1;
      std::memcpy(rows_ + r * kRowLength, &v, 4);
      std::memcpy(rows_ + r * kRowLength + 8, &v, 4);
    }
  }
  void TearDown() override {
    host_delete(data_);
    SelftestTest::TearDown();
  }
  Status setup(int32_t limit, IsHandle store = 0) {
    return send(test_, sel::data_setup, item_obj(0, data_), item_i32(attr::keep_rows, limit),
                item_ptr(attr::kept_rows_store, reinterpret_cast<void*>(static_cast<uintptr_t>(store))));
  }
  // One delivery; answers {rows taken, control code}.
  std::pair<int32_t, int32_t> deliver(int32_t rows, int32_t end) {
    // The list item refers to this local, which must live until the send returns.
    AttributeItem own = item_obj(attr::data_object, data_);
    // Items 3 and 4 are written in place by the callback. Rows taken starts at -1, so an answer
    // that was never set shows up; the control code starts at 1, which is also the code for going
    // on.
    AttributeItem items[6] = {item_ptr(0, rows_), item_i32(0, rows), item_i32(0, end), item_i32(0, -1),
                              item_i32(0, 1), item_list(0, &own, 1)};
    EXPECT_EQ(send(test_, sel::data_callback, std::span<AttributeItem>(items)), 0) << log_;
    return {items[3].v.i32, items[4].v.i32};
  }
  ReaderState* state() {
    // The class record is needed to find the reader's own data within the object.
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("test", "yoltest", &cls), 0);
    return data_of<ReaderState>(test_, cls);
  }

  Object* data_ = nullptr;
  uint8_t rows_[14 * kRowLength] = {};
};

TEST_F(ReaderTest, RowLimitTakesEachBlockTwice) {
  ASSERT_EQ(setup(6), 0);
  // With a limit of 6, the first pass takes 6 of the 14 rows and answers 2 (rewind), the second
  // takes 6 and answers 3 (release), and the next block starts again at pass 1.
  EXPECT_EQ(deliver(14, 0), std::make_pair(6, 2));
  EXPECT_EQ(deliver(14, 0), std::make_pair(6, 3));
  EXPECT_EQ(deliver(8, 0), std::make_pair(6, 2));
  const std::vector<std::string> control = lines_with("NOTE:  ");
  ASSERT_EQ(control.size(), 3u);
  EXPECT_EQ(control[0], "NOTE:  6 rows read.  Pass 1.  Callback control: odo_rewind");
  EXPECT_EQ(control[1], "NOTE:  6 rows read.  Pass 2.  Callback control: odo_release");
  EXPECT_EQ(control[2], "NOTE:  6 rows read.  Pass 1.  Callback control: odo_rewind");
  // Both passes print their rows: three deliveries of 6 make 18.
  EXPECT_EQ(lines_with("NOTE: Row is:").size(), 18u);
  // A short block goes on, and takes its rows off what is left of the pass.
  EXPECT_EQ(deliver(4, 0), std::make_pair(4, 1));
  // This is the second pass: 4 of its 6 rows are gone, so only 2 of these 4 are taken and the pass
  // ends with a release.
  EXPECT_EQ(deliver(4, 0), std::make_pair(2, 3));
}

TEST_F(ReaderTest, LargestLimitNeverRunsDown) {
  ASSERT_EQ(setup(0x7FFFFFFF), 0);
  EXPECT_EQ(deliver(14, 0), std::make_pair(14, 1));
  EXPECT_EQ(deliver(14, 0), std::make_pair(14, 1));
  // End flag 1 closes the pass here, not the limit, so 3 rows are taken and a rewind is asked for.
  EXPECT_EQ(deliver(3, 1), std::make_pair(3, 2));
  EXPECT_TRUE(has_line("NOTE:  3 rows read.  Pass 1.  Callback control: odo_rewind")) << log_;
}

TEST_F(ReaderTest, NoLimitAlwaysContinues) {
  ASSERT_EQ(setup(0), 0);
  EXPECT_EQ(deliver(14, 0), std::make_pair(14, 1));
  // Without a limit even end flag 1 answers 1, so no second pass is requested.
  EXPECT_EQ(deliver(14, 1), std::make_pair(14, 1));
}

TEST_F(ReaderTest, RowLinePerColumnType) {
  ASSERT_EQ(setup(0), 0);
  EXPECT_TRUE(has_line("NOTE: Col 1 is a INT32.")) << log_;
  columns().second.type = coltype::zero_text;
  deliver(1, 0);
  EXPECT_TRUE(has_line("NOTE: Row is: int 1 <<UNKNOWN>> type=17 ")) << log_;
  columns().second.type = coltype::i16;
  // The column still holds the int32 1, whose first two bytes read as 1 on a little-endian host.
  deliver(1, 0);
  EXPECT_TRUE(has_line("NOTE: Row is: int 1 sht 1")) << log_;
  columns().second.type = coltype::byte;
  // Overwrites the first byte of the second column in row 0, so it has to follow the int16 check.
  rows_[8] = 'x';
  deliver(1, 0);
  EXPECT_TRUE(has_line("NOTE: Row is: int 1 tchr 'x'")) << log_;
}

TEST_F(ReaderTest, SetupRefusesOtherAttributes) {
  EXPECT_EQ(send(test_, sel::data_setup, item_obj(0, data_), item_i32(attr::scalar_name, 1)), st::bad_item);
}

TEST_F(ReaderTest, KeptRowsRecordsAndTheStringTable) {
  columns().second.type = coltype::zero_text;  // writes no record
  ASSERT_EQ(setup(0, store_), 0) << log_;
  ASSERT_NE(state()->buffers, 0u);
  ASSERT_NE(state()->string_table, nullptr);
  deliver(2, 2);
  EXPECT_NE(state()->string_table, nullptr) << "end flag 2 keeps the string table open";
  deliver(1, 1);
  EXPECT_EQ(state()->string_table, nullptr) << "end flag 1 closes it";
  // The member is closed before it is opened again for reading, and the handle is then zeroed so
  // that the reader's state does not keep a closed one.
  ASSERT_EQ(xysclos(state()->buffers, 1), 0);
  state()->buffers = 0;

  IsHandle member = 0;
  ASSERT_EQ(xysopen(store_, &member, "_buffers_", 9, nullptr, is_kind::member, is_access::read, nullptr), 0);
  int32_t words[7] = {};
  // {rows, end} then one int32 a row for the int32 column; nothing for type 17.
  ASSERT_EQ(xysread(member, "i i i i i i i", &words[0], &words[1], &words[2], &words[3], &words[4], &words[5],
                    &words[6]),
            0);
  // The first delivery gives 2 rows, end flag 2 and values 1, 2; the second gives 1 row, end flag
  // 1 and value 1, since each delivery starts at the buffer's first row.
  EXPECT_EQ(std::vector<int32_t>(words, words + 7), (std::vector<int32_t>{2, 2, 1, 2, 1, 1, 1}));
  int32_t more = 0;
  // An eighth read finds the end, which shows that the second column added nothing.
  EXPECT_EQ(xysread(member, "i", &more), is_st::end);
  xysclos(member, 1);
}

}  // namespace
}  // namespace testing_support
