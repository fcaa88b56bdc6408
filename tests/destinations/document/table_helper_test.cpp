// The table helper: rows of a data object stored under a directory in the
// stored format, and read back row by row.
#include <cstring>
#include <vector>

#include "host/formats/formats.h"
#include "host/core/log.h"
#include "yol/data/data_fixture.h"

namespace testing_support {
namespace {

// Checks the table helper from both sides: the exact bytes it puts into the members under
// "_data_", and the rows it rebuilds from them, including from members damaged by hand. A test
// adds columns, initialises the data object, fills a row block at the offsets that gives, then
// calls store, attach and next until the end code is 1. The fixture holds one data object and one
// helper at a time. Tests that loop over cases delete both, clear the pointers and remove "_data_"
// before the next pass.
class TableHelper : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    host_log_capture(&log_);
  }
  // Capture stops before anything is destroyed. The helper goes before the data object it was
  // given, and null pointers are skipped because a test may have stopped early or already cleared
  // them.
  void TearDown() override {
    host_log_capture(nullptr);
    if (helper_) host_delete(helper_);
    if (data_) host_delete(data_);
    DataTest::TearDown();
  }
  // A data object of an int32 and a text of width 5, initialised.
  void make_table() {
    // Columns must be added before init, since the row offsets used by the tests are read from the
    // initialised object. The helper is created last.
    data_ = make_data();
    ASSERT_EQ(send(data_, sel::new_col, {name("n"), item_i32(attr::value_type, coltype::i32)}), 0);
    ASSERT_EQ(send(data_, sel::new_col, {name("t"), item_i32(attr::value_type, coltype::counted),
                                        item_i32(attr::length, 5)}),
              0);
    ASSERT_EQ(init(data_), 0);
    ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper_, nullptr), 0);
  }
  // Builds rows for the two columns of make_table. Texts must have at most 5 characters, because
  // they are copied here without a check against the column's width. Unused bytes stay zero from
  // the vector.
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
  // Sends the complete block as a single delivery. The ASSERTs leave just this function when they
  // fail, so the calling test goes on to its next statement.
  void store(std::vector<uint8_t>& bytes, int32_t count, Object* document = nullptr) {
    ASSERT_EQ(send(helper_, sel::begin_process_data,
                   {item_obj(0, data_), item_obj(0, manager_), item_stream(0, store_), item_obj(0, document)}),
              0);
    ASSERT_EQ(send(helper_, sel::process_data, {item_ptr(0, bytes.data()), item_i32(0, count), item_i32(0, 1)}), 0);
    ASSERT_EQ(send(helper_, sel::end_process_data), 0);
  }
  Status attach(std::vector<AttributeItem> extra = {}) {
    // The data object, string manager and store come first and in this order; the extra items,
    // such as a column selection, follow them.
    std::vector<AttributeItem> items = {item_obj(0, data_), item_obj(0, manager_), item_stream(0, store_)};
    items.insert(items.end(), extra.begin(), extra.end());
    return send(helper_, sel::attach, items);
  }
  // The next row into `row` (or the columns' own slots without one); the end
  // code it answers in *end.
  Status next(std::vector<uint8_t>* row, int32_t* end) {
    // The end code is placed first so that, without a row, passing a count of 1 drops the buffer
    // item and still asks for the end code.
    AttributeItem items[2] = {item_of(attr::at_end, ty::i32), item_ptr(attr::buffer, row ? row->data() : nullptr)};
    Status s = wobmth(helper_, nullptr, sel::next, row ? 2 : 1, items);
    *end = items[0].v.i32;
    return s;
  }
  double helper_double(int16_t id) {
    AttributeItem it = item_of(id, ty::dbl);
    EXPECT_EQ(wobmth(helper_, nullptr, sel::get_attrs, 1, &it), 0);
    return it.v.d;
  }
  int32_t helper_int(int16_t id) {
    AttributeItem it = item_of(id, ty::i32);
    EXPECT_EQ(wobmth(helper_, nullptr, sel::get_attrs, 1, &it), 0);
    return it.v.i32;
  }
  // A named value of the data object's own scalars (0 when it has none).
  double data_scalar(const char* key) {
    AttributeItem get[2] = {name(key, attr::scalar_name), item_of(attr::scalar_value, 0)};
    // A scalar of another type than double is also answered as 0, so a test expecting 0 accepts
    // either a missing or a non-double value.
    if (failed(wobmth(data_, nullptr, sel::scalar_get, 2, get)) || get[1].type != ty::dbl) return 0;
    return get[1].v.d;
  }
  static AttributeItem column_list(int16_t id, std::vector<int32_t>& numbers) {
    AttributeItem it = item_of(id, ty::list);
    // The item refers to the caller's vector and does not copy it, so the vector has to live until
    // the send is done.
    it.p.ptr = numbers.data();
    it.v.counted.len = static_cast<uint16_t>(numbers.size());
    return it;
  }
  std::vector<uint8_t> member(const char* path) {
    IsHandle m = 0;
    OpenRecord r{};
    EXPECT_EQ(xysopen(store_, &m, path, int32_t(std::strlen(path)), nullptr, is_kind::member,
                      is_access::read | is_access::whole, &r),
              0);
    // The bytes are copied out while the member is still open, because the buffer belongs to the
    // open record.
    std::vector<uint8_t> out(r.buffer, r.buffer + r.length);
    xysclos(m, 1);
    return out;
  }
  Object* data_ = nullptr;
  Object* helper_ = nullptr;
  std::string log_;
};

// Two rows of an int32 and a text: "l" 4, then i, *c, i, *c; "_info_" 4, 2, 1.
TEST_F(TableHelper, TwoRowsInTheStoredFormat) {
  make_table();
  std::vector<uint8_t> bytes = rows({{7, "ab"}, {-1, "xyz"}});
  store(bytes, 2);
  // After the 8-byte header, 7 lies at offset 8, the length 2 at 12 and "ab" at 16. Two pad bytes
  // bring the next integer to 20, its text length follows at 24 and "xyz" at 28. The member ends
  // at 31 bytes, with no padding after the last row.
  const std::vector<uint8_t> buffers = {0, 0, 0, 0, 0, 0, 0, 4,  0, 0, 0, 7,   0,   0,   0,   2, 'a', 'b',
                                        0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3, 'x', 'y', 'z'};
  EXPECT_EQ(member("_data_\\_buffers_"), buffers);
  // Numbers are stored high byte first. The row count fills bytes 8 to 15, so byte 15 alone tells
  // a small count.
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
    // The buffer comes before the end code here, the reverse of the fixture's next, so both item
    // orders are exercised.
    AttributeItem items[2] = {item_ptr(attr::buffer, row.data()), item_of(attr::at_end, ty::i32)};
    ASSERT_EQ(wobmth(helper_, nullptr, sel::next, 2, items), 0);
    EXPECT_EQ(items[1].v.i32, 0);
    int32_t got = 0, length = 0;
    std::memcpy(&got, row.data() + at_n, 4);
    std::memcpy(&length, row.data() + at_t - 4, 4);
    EXPECT_EQ(got, n);
    // This has to be an ASSERT: the string comparison below uses the expected size and makes sense
    // just when the lengths agree.
    ASSERT_EQ(length, int32_t(t.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data() + at_t), t.size()), t);
  }
  AttributeItem end = item_of(attr::at_end, ty::i32);
  // Running out of rows is not an error: the call succeeds and the end code changes from 0 to 1.
  // No buffer is passed this time.
  ASSERT_EQ(wobmth(helper_, nullptr, sel::next, 1, &end), 0);
  EXPECT_EQ(end.v.i32, 1);
  int32_t list[2] = {2, 2};
  AttributeItem selection = item_of(attr::columns_read, ty::list);
  selection.p.ptr = list;
  selection.v.counted.len = 2;
  // The helper is attached again without a detach in between, and the new selection replaces the
  // earlier one. Naming column 2 twice counts it once.
  ASSERT_EQ(send(helper_, sel::attach,
                 {item_obj(0, data_), item_obj(0, manager_), item_stream(0, store_), selection}),
            0);
  AttributeItem selected = item_of(attr::column_count, ty::i32);
  ASSERT_EQ(wobmth(helper_, nullptr, sel::get_attrs, 1, &selected), 0);
  EXPECT_EQ(selected.v.i32, 1);
}

// Every stored type comes back as it went, "_buffers_" read whole just below
// 32,768 bytes and record by record from there on.
TEST_F(TableHelper, EveryTypeComesBackInBothReadModes) {
  struct Column {
    int32_t type;
    int32_t length;  // 0: the type's own
  };
  // The order is relied on below: columns 1 to 6 are fixed-size values, 7 and 8 are texts and 9 is
  // the string handle. A new type needs matching changes in stored_size, in the filling loop and
  // in the comparisons.
  const Column kColumns[] = {{coltype::byte, 0},    {coltype::i16, 0},       {coltype::i32, 0},
                             {coltype::i64, 0},     {coltype::number, 0},    {coltype::number, 4},
                             {coltype::counted, 6}, {coltype::zero_text, 6}, {coltype::handle, 0}};
  const int32_t n = int32_t(std::size(kColumns));
  // The member's size after `rows` rows: each value aligned to its size from
  // the member's start, a text's length word to 4 and its bytes unaligned.
  auto stored_size = [](int32_t rows) {
    // Starts after the 8-byte header. The first row runs from 8 to 64: the byte ends at 9, the
    // int16 at 12, the int32 at 16, three 8-byte values at 40, the two texts at 50 and 62, and the
    // 2-byte string index at 64. The number of length 4 still takes 8 bytes in the store.
    int64_t at = 8;
    auto put = [&at](int64_t align, int64_t size) { at = (at + align - 1) / align * align + size; };
    for (int32_t r = 0; r < rows; ++r) {
      put(1, 1), put(2, 2), put(4, 4), put(8, 8), put(8, 8), put(8, 8);
      put(4, 4), put(1, 6), put(4, 4), put(1, 6), put(2, 2);
    }
    return at;
  };
  // Finds the largest row count that stays under the limit. A row takes 56 bytes, so 584 rows give
  // 32,712 bytes and 585 give exactly 32,768, which puts the two passes directly on either side of
  // the switch.
  int32_t below = 1;
  while (stored_size(below + 1) < 32768) ++below;
  for (const int32_t rows : {below, below + 1}) {
    SCOPED_TRACE(rows);
    data_ = make_data();
    for (int32_t i = 0; i < n; ++i) {
      std::vector<AttributeItem> col = {name("c" + std::to_string(i + 1)),
                                        item_i32(attr::value_type, kColumns[i].type)};
      if (kColumns[i].length) col.push_back(item_i32(attr::length, kColumns[i].length));
      ASSERT_EQ(send(data_, sel::new_col, col), 0);
    }
    ASSERT_EQ(init(data_), 0);
    ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper_, nullptr), 0);
    const int32_t length = attribute(data_, attr::row_length);
    std::vector<uint8_t> bytes(size_t(rows) * size_t(length));
    auto put_value = [&](uint8_t* row, int32_t col, const void* v, size_t size) {
      std::memcpy(row + column(data_, col)->row_offset, v, size);
    };
    auto put_text = [&](uint8_t* row, int32_t col, const std::string& t) {
      const int32_t len = int32_t(t.size());
      std::memcpy(row + column(data_, col)->row_offset - 4, &len, 4);
      std::memcpy(row + column(data_, col)->row_offset, t.data(), t.size());
    };
    std::vector<StringHandle> handles;
    for (int32_t r = 0; r < rows; ++r) {
      uint8_t* row = bytes.data() + size_t(r) * size_t(length);
      const uint8_t b = uint8_t(r);
      const int16_t s16 = int16_t(-r);
      const int32_t s32 = r * 1000;
      // The shift puts the row number into the upper half of the value, so a read that lost the
      // high bytes would be noticed.
      const int64_t s64 = int64_t{r} << 40;
      const double d = r + 0.25;
      put_value(row, 1, &b, 1);
      put_value(row, 2, &s16, 2);
      put_value(row, 3, &s32, 4);
      put_value(row, 4, &s64, 8);
      put_value(row, 5, &d, 8);
      wzcftrc(d, row + column(data_, 6)->row_offset, 4);
      // Adding 100000 and dropping the leading 1 pads the number with zeros: row 42 becomes
      // "r00042". Six characters fill the width of 6 completely.
      const std::string t = "r" + std::to_string(100000 + r).substr(1);
      put_text(row, 7, t);
      put_text(row, 8, t);
      // Seven different strings are shared among the rows, so the same string is stored many times
      // over.
      handles.push_back(h("s" + std::to_string(r % 7)));
      put_value(row, 9, &handles.back(), 8);
    }
    store(bytes, rows);
    StoreInfo info{};
    ASSERT_EQ(xysinfo(store_, &info, "_data_\\_buffers_", 16, 0, is_info::size), 0);
    EXPECT_EQ(info.size, stored_size(rows));
    // Confirms that the two passes really fall on different sides of 32,768; without this a change
    // in the stored size could let both use the same read mode.
    EXPECT_EQ(info.size < 32768, rows == below) << info.size;
    ASSERT_EQ(attach(), 0);
    EXPECT_EQ(helper_double(attr::stored_rows), rows);
    std::vector<uint8_t> row(static_cast<size_t>(length));
    for (int32_t r = 0; r < rows; ++r) {
      int32_t end = -1;
      // The filler wipes out the previous row, so a column the helper failed to write cannot pass
      // with an old value.
      std::fill(row.begin(), row.end(), 0xEE);
      ASSERT_EQ(next(&row, &end), 0) << r;
      ASSERT_EQ(end, 0);
      const uint8_t* want = bytes.data() + size_t(r) * size_t(length);
      for (int32_t col = 1; col <= 6; ++col) {
        const ColumnRecord* c = column(data_, col);
        EXPECT_EQ(std::memcmp(row.data() + c->row_offset, want + c->row_offset, size_t(c->width)), 0)
            << "row " << r << " column " << col;
      }
      for (int32_t col = 7; col <= 8; ++col) {
        const ColumnRecord* c = column(data_, col);
        EXPECT_EQ(std::memcmp(row.data() + c->row_offset - 4, want + c->row_offset - 4, size_t(c->width) + 4), 0)
            << "row " << r << " column " << col;
      }
      StringHandle got = nullptr;
      std::memcpy(&got, row.data() + column(data_, 9)->row_offset, 8);
      // The handle is compared by its text, since the string read back need not come as the same
      // handle.
      EXPECT_EQ(text(got), text(handles[size_t(r)])) << r;
    }
    int32_t end = 0;
    ASSERT_EQ(next(&row, &end), 0);
    EXPECT_EQ(end, 1);
    // reset starts again from the first row.
    ASSERT_EQ(send(helper_, sel::reset), 0);
    ASSERT_EQ(next(&row, &end), 0);
    // The buffer still held the last row, whose byte column is 71 or 72 (583 or 584 modulo 256). A
    // 0 therefore shows that the first row was read again.
    EXPECT_EQ(row[size_t(column(data_, 1)->row_offset)], 0);
    EXPECT_EQ(send(helper_, sel::detach), 0);
    host_delete(helper_);
    host_delete(data_);
    // Cleared so that TearDown does not delete the objects a second time. The stored table is
    // removed next, so the following pass starts without it.
    helper_ = data_ = nullptr;
    ASSERT_EQ(xysdel(store_, "_data_", 6, 0), 0);
  }
}

// A large "_buffers_" is read a block of rows at a time: rows of wide texts
// of every length cross the blocks at every alignment, and one row is
// longer than a block; each comes back whole. A member cut inside a row
// fails that row, naming the stored table, after the rows before it.
TEST_F(TableHelper, RowsAcrossBlocksComeBackWhole) {
  constexpr int32_t kWidth = 30000, kRows = 40;
  data_ = make_data();
  // Texts of varying length stand before the 8-byte number and the single byte, so the padding
  // needed in front of the later values changes from row to row.
  const int32_t types[] = {coltype::i16, coltype::counted, coltype::number, coltype::counted, coltype::byte,
                           coltype::counted};
  for (size_t i = 0; i < std::size(types); ++i) {
    std::vector<AttributeItem> col = {name("c" + std::to_string(i + 1)), item_i32(attr::value_type, types[i])};
    if (types[i] == coltype::counted) col.push_back(item_i32(attr::length, kWidth));
    ASSERT_EQ(send(data_, sel::new_col, col), 0);
  }
  ASSERT_EQ(init(data_), 0);
  ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper_, nullptr), 0);
  const size_t length = size_t(attribute(data_, attr::row_length));
  std::vector<uint8_t> bytes(kRows * length);
  for (int32_t r = 0; r < kRows; ++r) {
    uint8_t* row = bytes.data() + size_t(r) * length;
    const int16_t a = int16_t(r - 20);
    const double d = r * 1.5;
    const uint8_t b = uint8_t(200 + r);
    std::memcpy(row + column(data_, 1)->row_offset, &a, 2);
    std::memcpy(row + column(data_, 3)->row_offset, &d, 8);
    std::memcpy(row + column(data_, 5)->row_offset, &b, 1);
    for (int32_t col : {2, 4, 6}) {
      // The modulus is the width plus one, so that both an empty and a completely full text are
      // possible. Row 0, column 2 gives 209,458 modulo 30,001, which is 29,452.
      const int32_t n = (r * 7919 + col * 104729) % (kWidth + 1);  // 0 to the whole width
      std::memcpy(row + column(data_, col)->row_offset - 4, &n, 4);
      // The letter changes with the row and the column, so bytes taken from a neighbouring text do
      // not compare equal.
      std::memset(row + column(data_, col)->row_offset, 'a' + (r + col) % 26, size_t(n));
    }
  }
  store(bytes, kRows);
  const std::vector<uint8_t> whole = member("_data_\\_buffers_");
  ASSERT_GT(whole.size(), 1000000u);
  // Compares what a row holds, not its whole buffer. For a text that is the length word and as
  // many characters as the original has; what lies beyond them in the slot is ignored. A wrong
  // length is still caught, because the comparison begins at the length word.
  auto same = [&](const std::vector<uint8_t>& row, int32_t r) {
    const uint8_t* want = bytes.data() + size_t(r) * length;
    for (int32_t col = 1; col <= 6; ++col) {
      const ColumnRecord* c = column(data_, col);
      const bool text = c->type == coltype::counted;
      const int32_t at = c->row_offset - (text ? 4 : 0);
      int32_t n = c->width;
      if (text) std::memcpy(&n, want + at, 4);
      if (std::memcmp(row.data() + at, want + at, size_t(n + (text ? 4 : 0))) != 0) return false;
    }
    return true;
  };
  std::vector<uint8_t> row(length);
  int32_t end = -1;
  ASSERT_EQ(attach(), 0);
  for (int32_t r = 0; r < kRows; ++r) {
    ASSERT_EQ(next(&row, &end), 0) << r;
    ASSERT_EQ(end, 0);
    EXPECT_TRUE(same(row, r)) << "row " << r;
  }
  ASSERT_EQ(next(&row, &end), 0);
  EXPECT_EQ(end, 1);
  ASSERT_EQ(send(helper_, sel::detach), 0);

  // The member cut in the middle of its last row.
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 1000);
  IsHandle dir = 0;
  // Opened for update, not as new, so "_info_" stays beside the replaced member and still counts
  // 40 rows.
  ASSERT_EQ(xysopen(store_, &dir, "_data_", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  put_member(dir, "_buffers_", cut);
  ASSERT_EQ(xysclos(dir, 0), 0);
  log_.clear();
  // Attaching succeeds in spite of the cut. The shortage shows when the last row is asked for.
  ASSERT_EQ(attach(), 0);
  for (int32_t r = 0; r < kRows - 1; ++r) {
    ASSERT_EQ(next(&row, &end), 0) << r;
    EXPECT_TRUE(same(row, r)) << "row " << r;
  }
  EXPECT_TRUE(failed(next(&row, &end)));
  EXPECT_NE(log_.find("_data_"), std::string::npos) << log_;
}

// A document that is not temporary keeps no level column and no more rows
// than the largest "___NOBS___" of a column asks, counted over every
// delivery; that count becomes the data object's own. A temporary document
// (or none) keeps everything.
Status plain_document(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  // Setting the attribute is refused; a query is answered with 0, which makes the document an
  // ordinary one.
  if (selector == sel::set_attrs) return st::attr_not_set;
  answer_i32(items[0], 0);
  return 0;
}
Status temporary_document(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  // The sole difference from plain_document is this answer of 1.
  answer_i32(items[0], 1);
  return 0;
}

TEST_F(TableHelper, LevelColumnsAndNobsInOrdinaryAndTemporaryDocuments) {
  const AttributeDeclaration flag = {attr::temporary_document, -1, attraccess::read_only, ty::flag, 0, 0, 0};
  add_test_class({"TEST", "PLAINDOC", "BASE.OBJECT", 8, {{attr::temporary_document, plain_document, 3}}, {flag}});
  add_test_class({"TEST", "TEMPDOC", "BASE.OBJECT", 8, {{attr::temporary_document, temporary_document, 3}}, {flag}});
  struct Case {
    const char* document;  // class of TEST, or "" for none
    int32_t stored;        // rows stored of the 5 offered in two deliveries
    bool level_kept;
    double nobs;           // the data object's "___NOBS___" afterwards
  };
  // The columns ask for 3 and 2 rows, so the ordinary document keeps 3 of the 5. In the other two
  // cases the data object gets no count of its own, which data_scalar answers as 0.
  const Case kCases[] = {{"PLAINDOC", 3, false, 3}, {"TEMPDOC", 5, true, 0}, {"", 5, true, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.document);
    data_ = make_data();
    ASSERT_EQ(send(data_, sel::new_col, {name("lvl"), item_i32(attr::value_type, coltype::i32),
                                        name("___LEVEL___", attr::scalar_name), item_i32(attr::scalar_value, 1)}),
              0);
    ASSERT_EQ(send(data_, sel::new_col, {name("v"), item_i32(attr::value_type, coltype::i32),
                                        name("___NOBS___", attr::scalar_name), item_double(attr::scalar_value, 3)}),
              0);
    ASSERT_EQ(send(data_, sel::new_col, {name("w"), item_i32(attr::value_type, coltype::i32),
                                        name("___NOBS___", attr::scalar_name), item_double(attr::scalar_value, 2)}),
              0);
    ASSERT_EQ(init(data_), 0);
    ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper_, nullptr), 0);
    Object* document = nullptr;
    if (*c.document) {
      ASSERT_EQ(host_new_inst("TEST", c.document, &document, nullptr), 0);
    }
    const int32_t length = attribute(data_, attr::row_length);
    std::vector<uint8_t> bytes(5 * size_t(length));
    for (int32_t r = 0; r < 5; ++r)
      for (int32_t col = 1; col <= 3; ++col) {
        // Column 1 holds 10 to 14, column 2 holds 20 to 24 and column 3 holds 30 to 34. Each value
        // fits in one byte and tells its column and row.
        const int32_t v = 10 * col + r;
        std::memcpy(bytes.data() + size_t(r) * size_t(length) + column(data_, col)->row_offset, &v, 4);
      }
    ASSERT_EQ(send(helper_, sel::begin_process_data,
                   {item_obj(0, data_), item_obj(0, manager_), item_stream(0, store_), item_obj(0, document)}),
              0);
    // Two rows go first and three follow, with the last item 1 for the final delivery. The limit
    // of 3 is thus reached one row into the second delivery, which a count restarted for each
    // delivery would miss.
    ASSERT_EQ(send(helper_, sel::process_data, {item_ptr(0, bytes.data()), item_i32(0, 2), item_i32(0, 0)}), 0);
    ASSERT_EQ(send(helper_, sel::process_data,
                   {item_ptr(0, bytes.data() + 2 * size_t(length)), item_i32(0, 3), item_i32(0, 1)}),
              0);
    EXPECT_EQ(helper_double(attr::stored_rows), c.stored);
    ASSERT_EQ(send(helper_, sel::end_process_data), 0);
    EXPECT_EQ(data_scalar("___NOBS___"), c.nobs);
    const std::vector<uint8_t> buffers = member("_data_\\_buffers_");
    // Three 4-byte integers, or two when the level column is dropped. No padding is needed, so the
    // member has 8 + 8 * 3 = 32 bytes or 8 + 12 * 5 = 68.
    const size_t per_row = c.level_kept ? 12 : 8;
    ASSERT_EQ(buffers.size(), 8 + per_row * size_t(c.stored));
    // The first stored value of the last row: lvl (10 + r) when kept, else v (20 + r).
    const uint8_t* last = buffers.data() + 8 + per_row * size_t(c.stored - 1);
    // Index 3 is the low byte of the integer, as the high byte is stored first. The ordinary
    // document ends with 20 + 3 - 1 = 22, the others with 10 + 5 - 1 = 14.
    EXPECT_EQ(last[3], (c.level_kept ? 10 : 20) + c.stored - 1);
    const std::vector<uint8_t> info = member("_data_\\_info_");
    ASSERT_EQ(info.size(), 20u);
    EXPECT_EQ(info[15], c.stored);
    if (document) host_delete(document);
    host_delete(helper_);
    host_delete(data_);
    helper_ = data_ = nullptr;
    ASSERT_EQ(xysdel(store_, "_data_", 6, 0), 0);
  }
}

// A selection packs the chosen columns in column order, each at the running
// offset rounded up to its alignment; 335 tells the row length, 330 the
// count. Both lists at once, or a column outside the table, are refused.
TEST_F(TableHelper, ASelectionPacksTheRow) {
  data_ = make_data();
  ASSERT_EQ(send(data_, sel::new_col, {name("b"), item_i32(attr::value_type, coltype::byte)}), 0);
  ASSERT_EQ(send(data_, sel::new_col, {name("i"), item_i32(attr::value_type, coltype::i32)}), 0);
  ASSERT_EQ(send(data_, sel::new_col, {name("s"), item_i32(attr::value_type, coltype::i16)}), 0);
  ASSERT_EQ(send(data_, sel::new_col, {name("t"), item_i32(attr::value_type, coltype::counted),
                                      item_i32(attr::length, 5)}),
            0);
  ASSERT_EQ(send(data_, sel::new_col, {name("x"), item_i32(attr::value_type, coltype::number)}), 0);
  ASSERT_EQ(init(data_), 0);
  ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper_, nullptr), 0);
  const int32_t length = attribute(data_, attr::row_length);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  const uint8_t b = 7;
  const int32_t i = -2;
  const int16_t s16 = 300;
  const int32_t len = 2;
  const double x = 2.5;
  std::memcpy(bytes.data() + column(data_, 1)->row_offset, &b, 1);
  std::memcpy(bytes.data() + column(data_, 2)->row_offset, &i, 4);
  std::memcpy(bytes.data() + column(data_, 3)->row_offset, &s16, 2);
  std::memcpy(bytes.data() + column(data_, 4)->row_offset - 4, &len, 4);
  std::memcpy(bytes.data() + column(data_, 4)->row_offset, "ab", 2);
  std::memcpy(bytes.data() + column(data_, 5)->row_offset, &x, 8);
  store(bytes, 1);

  std::vector<int32_t> first_three = {1, 2, 3};
  ASSERT_EQ(attach({column_list(attr::columns_read, first_three)}), 0);
  EXPECT_EQ(helper_int(attr::column_count), 3);
  // The byte lies at 0, the int32 is moved up to 4 and the int16 follows at 8. The values end at
  // 10, while the answered length is 16.
  EXPECT_EQ(helper_int(attr::row_length), 16);
  std::vector<uint8_t> row(16, 0xEE);
  int32_t end = -1;
  ASSERT_EQ(next(&row, &end), 0);
  int32_t got_i = 0;
  int16_t got_s = 0;
  std::memcpy(&got_i, row.data() + 4, 4);
  std::memcpy(&got_s, row.data() + 8, 2);
  EXPECT_EQ(row[0], 7);
  EXPECT_EQ(got_i, -2);
  EXPECT_EQ(got_s, 300);

  // The text and the double, by leaving the others out: the text at 0 with
  // its width, the double at 8; a text slot counts its length word in 335.
  std::vector<int32_t> left_out = {1, 2, 3};
  ASSERT_EQ(attach({column_list(attr::columns_left_out, left_out)}), 0);
  EXPECT_EQ(helper_int(attr::column_count), 2);
  EXPECT_EQ(helper_int(attr::row_length), 24);
  row.assign(24, 0xEE);
  ASSERT_EQ(next(&row, &end), 0);
  // The two characters are followed by zeros although the buffer was filled with 0xEE, so the
  // helper clears the rest of the slot. The explicit size keeps those zeros in the expected
  // string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data()), 5), std::string("ab\0\0\0", 5));
  double got_x = 0;
  std::memcpy(&got_x, row.data() + 8, 8);
  EXPECT_EQ(got_x, 2.5);

  // The table has five columns numbered from 1, so 6 lies just above the range and 0 just below
  // it.
  std::vector<int32_t> one = {1}, outside = {6}, zero = {0};
  // Either list would be accepted alone; it is giving both that is refused.
  EXPECT_EQ(attach({column_list(attr::columns_read, one), column_list(attr::columns_left_out, one)}), st::bad_item);
  EXPECT_EQ(attach({column_list(attr::columns_read, outside)}), st::bad_item);
  EXPECT_EQ(attach({column_list(attr::columns_left_out, zero)}), st::bad_item);
  // Were the earlier table still attached, this call would succeed with the end code, since its
  // one row has been read. A failure shows that it was let go too.
  EXPECT_NE(next(&row, &end), 0) << "a refused attach leaves nothing attached";
}

// A text longer than its column is stored cut to the width.
TEST_F(TableHelper, ATextLongerThanItsColumnIsCutWhenStored) {
  make_table();
  std::vector<uint8_t> bytes = rows({{1, "abcde"}});
  // The length word claims 9 characters in a slot of 5. The stored length must become 5 as well,
  // or a reader would take the following bytes for text.
  const int32_t too_long = 9;
  std::memcpy(bytes.data() + column(data_, 2)->row_offset - 4, &too_long, 4);
  store(bytes, 1);
  const std::vector<uint8_t> buffers = {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(member("_data_\\_buffers_"), buffers);
}

// A text stored longer than the column that reads it back (a column made
// narrower since) is cut to the column's width; the row after it still reads.
TEST_F(TableHelper, ATextStoredLongerThanItsColumnIsCutWhenRead) {
  make_table();
  const std::vector<uint8_t> info = {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1};
  // Values are aligned to their size: the 7-byte text is followed by a pad byte.
  const std::vector<uint8_t> buffers = {0,   0,   0,   0,   0,   0,   0, 4, 0, 0, 0, 1, 0, 0, 0, 7,   'a',
                                        'b', 'c', 'd', 'e', 'f', 'g', 0, 0, 0, 0, 2, 0, 0, 0, 2, 'h', 'i'};
  IsHandle dir = 0;
  // The members are written by hand because the helper itself cuts a text when storing it and
  // could not produce this table.
  ASSERT_EQ(xysopen(store_, &dir, "_data_", 6, nullptr, is_kind::directory, is_access::write_new, nullptr), 0);
  put_member(dir, "_info_", info);
  put_member(dir, "_buffers_", buffers);
  ASSERT_EQ(xysclos(dir, 0), 0);
  ASSERT_EQ(attach(), 0);
  std::vector<uint8_t> row(size_t(attribute(data_, attr::row_length)));
  int32_t end = -1;
  // The size is taken from the row's own length word, so getting "abcde" shows that the length was
  // reduced to 5 together with the text.
  auto text_of = [&] {
    int32_t n = 0;
    std::memcpy(&n, row.data() + column(data_, 2)->row_offset - 4, 4);
    return std::string(reinterpret_cast<const char*>(row.data() + column(data_, 2)->row_offset), size_t(n));
  };
  ASSERT_EQ(next(&row, &end), 0);
  EXPECT_EQ(text_of(), "abcde");
  // The second row begins at offset 24, after the seven stored characters from 16 and one pad
  // byte, so cutting the first text must not disturb the position in the member.
  ASSERT_EQ(next(&row, &end), 0);
  EXPECT_EQ(text_of(), "hi");
  EXPECT_EQ(send(helper_, sel::detach), 0);
}

// Damaged stored tables: what `attach` cannot use answers 0x80122018 with
// nothing left open; a damaged row fails `next` and names the stored table,
// never copying past the value it reads into.
TEST_F(TableHelper, DamagedTablesAreRefused) {
  make_table();
  const std::vector<uint8_t> header = {0, 0, 0, 0, 0, 0, 0, 4};
  // Builds a 20-byte "_info_" with a chosen row count. The count is written high byte first, and
  // the unsigned cast turns -1 into eight 0xFF bytes.
  auto with_rows = [&](int64_t rows) {
    std::vector<uint8_t> info = header;
    for (int k = 7; k >= 0; --k) info.push_back(uint8_t(uint64_t(rows) >> (8 * k)));
    for (uint8_t v : {0, 0, 0, 1}) info.push_back(v);
    return info;
  };
  auto bytes = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> out = header;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  const Status kNoInfo = st::make(0x80122018u);
  struct Case {
    const char* what;
    std::vector<uint8_t> info;     // empty: no "_info_"
    std::vector<uint8_t> buffers;  // rows of (i32, *c)
    Status attach;
  };
  // The first three cases are refused by attach, the rest by the first next. The text of length 9
  // has just 6 bytes behind it, so it runs past the end of the member and is an error; a long text
  // that is present in full is merely cut. The last case stops after the integer of its first row,
  // where a text length should follow.
  const Case kCases[] = {
      {"no _info_", {}, bytes({}), kNoInfo},
      {"short _info_", header, bytes({}), kNoInfo},
      {"negative row count", with_rows(-1), bytes({}), kNoInfo},
      {"text longer than its column", with_rows(1), bytes({0, 0, 0, 1, 0, 0, 0, 9, 'a', 'b', 'c', 'd', 'e', 'f'}), 0},
      {"negative text length", with_rows(1), bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}), 0},
      {"fewer rows than counted", with_rows(2), bytes({0, 0, 0, 1}), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so a message left by the case before cannot satisfy the search for
    // "_data_".
    log_.clear();
    IsHandle dir = 0;
    ASSERT_EQ(xysopen(store_, &dir, "_data_", 6, nullptr, is_kind::directory, is_access::write_new, nullptr), 0);
    if (!c.info.empty()) put_member(dir, "_info_", c.info);
    put_member(dir, "_buffers_", c.buffers);
    ASSERT_EQ(xysclos(dir, 0), 0);
    // Counted after the directory is closed, so a higher number after the refused attach can come
    // just from handles the helper left open.
    const int32_t open = itemstore_open_handles();
    EXPECT_EQ(attach(), c.attach);
    if (failed(c.attach)) {
      EXPECT_EQ(itemstore_open_handles(), open) << "a refused table leaves nothing open";
      EXPECT_NE(log_.find("_data_"), std::string::npos) << log_;
    } else {
      std::vector<uint8_t> row(size_t(attribute(data_, attr::row_length)), 0xEE);
      int32_t end = -1;
      EXPECT_TRUE(failed(next(&row, &end)));
      EXPECT_NE(log_.find("_data_"), std::string::npos) << log_;
      // A failed row leaves the helper attached, and detach must still succeed.
      EXPECT_EQ(send(helper_, sel::detach), 0);
    }
    ASSERT_EQ(xysdel(store_, "_data_", 6, 0), 0);
  }
}

// A string column's values are kept in "_strings_": a stored index the table
// does not hold fails the row.
TEST_F(TableHelper, AStringIndexOutsideTheTableFailsTheRow) {
  data_ = make_data();
  ASSERT_EQ(send(data_, sel::new_col, {name("s"), item_i32(attr::value_type, coltype::handle)}), 0);
  ASSERT_EQ(init(data_), 0);
  ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper_, nullptr), 0);
  std::vector<uint8_t> bytes(size_t(attribute(data_, attr::row_length)));
  const StringHandle value = h("kept");
  std::memcpy(bytes.data() + column(data_, 1)->row_offset, &value, 8);
  store(bytes, 1);
  std::vector<uint8_t> buffers = member("_data_\\_buffers_");
  // The header takes 8 bytes and the single string value is a 2-byte index into "_strings_", not
  // the 8-byte handle from the row.
  ASSERT_EQ(buffers.size(), 10u);
  ASSERT_EQ(attach(), 0);
  std::vector<uint8_t> row(bytes.size());
  int32_t end = -1;
  // The undamaged table is read first, so the later failure can be put down to the changed index.
  ASSERT_EQ(next(&row, &end), 0);
  StringHandle got = nullptr;
  std::memcpy(&got, row.data() + column(data_, 1)->row_offset, 8);
  EXPECT_EQ(text(got), "kept");
  ASSERT_EQ(send(helper_, sel::detach), 0);

  // Byte 8 is the high byte of the index, directly after the header. With 0x7F there the index is
  // at least 0x7F00, far beyond a table that holds one string.
  buffers[8] = 0x7F;  // index 32,512 and more
  IsHandle dir = 0;
  // Update mode keeps "_info_" and "_strings_" as stored; just the row data is replaced.
  ASSERT_EQ(xysopen(store_, &dir, "_data_", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  put_member(dir, "_buffers_", buffers);
  ASSERT_EQ(xysclos(dir, 0), 0);
  log_.clear();
  // The index is not checked while attaching. It is looked up when the row is read, so the failure
  // belongs to next.
  ASSERT_EQ(attach(), 0);
  EXPECT_TRUE(failed(next(&row, &end)));
  EXPECT_NE(log_.find("damaged"), std::string::npos) << log_;
}

}  // namespace
}  // namespace testing_support
