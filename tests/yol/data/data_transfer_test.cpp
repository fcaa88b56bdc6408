// Rows and the transfer protocol of YOL.DATA, seen through a recording reader.
#include "yol/data/data_fixture.h"

namespace testing_support {
namespace {

// Sends selectors to a data object and checks what a recording reader was given: which rows, in
// what batches, under which final code. A test makes the object, adds its columns and sends init,
// then mixes reader, put and term; rows are handed over as buffers fill, at flushit or at term.
// The recorder keeps a Delivery per call, and ints_at joins the int32 values found at one row
// offset over the recorded calls. It can be scripted to take fewer rows, or to fail. An object
// termed with delete_on_term 0 is left for the test to host_delete.
class DataTransfer : public DataTest {
 protected:
  // A data object with an int32 counter column starting at 1 (offset 0) and
  // the given rows per buffer.
  Object* counted(int32_t rows_per_buffer, int32_t from_first = 0) {
    Object* o = make_data();
    EXPECT_EQ(send(o, sel::new_col, {name("n"), item_i32(attr::value_type, 3), item_i32(attr::counter, 1)}),
              0);
    AttributeItem set[2] = {item_i32(attr::rows_per_buffer, rows_per_buffer),
                            item_i32(attr::from_first_row, from_first)};
    EXPECT_EQ(wobmth(o, nullptr, sel::set_attrs, 2, set), 0);
    EXPECT_EQ(init(o), 0);
    return o;
  }
  // Both ends are included: range(151, 160) holds ten values, and a last below first gives an
  // empty vector.
  static std::vector<int32_t> range(int32_t first, int32_t last) {
    std::vector<int32_t> v;
    for (int32_t i = first; i <= last; ++i) v.push_back(i);
    return v;
  }
};

// A producer puts 1,000 rows one by one; the reader decodes every batch.
TEST_F(DataTransfer, ThousandRowsArriveInBatchesWithFinalCodeOne) {
  Object* o = make_data();
  // The columns get the addresses of number and text, so each put reads what the variables hold at
  // that moment. Both must stay alive until the last put.
  int32_t number = 0;
  const char* text = nullptr;
  ASSERT_EQ(send(o, sel::new_col, {name("i"), item_i32(attr::value_type, 3), item_ptr(attr::source, &number)}), 0);
  ASSERT_EQ(send(o, sel::new_col, {name("s"), item_i32(attr::value_type, 17), item_i32(attr::length, 0),
                                       item_ptr(attr::source_pointers, &text)}),
            0);
  ASSERT_EQ(init(o), 0);
  TransferRecord* t = reader(o);
  std::vector<std::string> texts;
  for (number = 1; number <= 1000; ++number) {
    texts.push_back("row " + std::to_string(number));
    // Taken anew after the push_back: a growing vector moves its strings, and a short text may
    // live inside the string object itself, so an earlier c_str() can go stale.
    text = texts.back().c_str();
    ASSERT_EQ(put(o), 0);
  }
  ASSERT_EQ(term(o), 0);  // no keep: deletes itself when its reader ends
  const auto& calls = recorder().calls;
  ASSERT_GT(calls.size(), 2u);
  EXPECT_EQ(calls.back().code, finalcode::end);
  // Each call but the last has to announce that more follows. Comparing i + 1 with the size, not i
  // with size - 1, avoids an unsigned wrap at zero.
  for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].code, finalcode::more);
  EXPECT_EQ(ints_at(0), range(1, 1000));
  EXPECT_EQ(calls[0].reader_items, 0);
  // Term was sent without delete_on_term 0, so ending this last transfer deletes the object; a
  // host_delete after it would delete it twice.
  EXPECT_EQ(send(o, sel::term_transfer, {item_ptr(attr::positional, t)}), 0);
}

TEST_F(DataTransfer, LateReaderStartsAfterTheRowsStored) {
  Object* o = counted(20);
  // The counter runs on with no reader attached: these rows use up 1 to 150, so the first row put
  // after the reader joins carries 151 and the tenth 160.
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 150)}), 0);
  reader(o);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 10)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(ints_at(0), range(151, 160));
  host_delete(o);
}

TEST_F(DataTransfer, RewindToTheMarkOffersTheRowsAgain) {
  Object* o = counted(100);
  reader(o);
  // One entry answers one call: the number of rows taken and what to do next. The first call
  // offers 30 rows, takes 10 and sets the mark there; the second is offered rows 11 to 30, takes
  // none and rewinds; the third sees the same 20 again.
  recorder().script = {{10, disposition::advance_mark}, {0, disposition::rewind}};
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 30)}), 0);
  ASSERT_EQ(send(o, sel::flushit), 0);
  ASSERT_EQ(recorder().calls.size(), 3u);
  EXPECT_EQ(recorder().calls[0].rows, 30);
  EXPECT_EQ(recorder().calls[1].rows, 20) << "rows 11 on, after the mark";
  EXPECT_EQ(recorder().calls[2].rows, 20) << "rewound to the mark: rows 11 on again";
  int32_t first = 0;
  // Copied out because the recorded bytes carry no alignment promise for an int32. The counter
  // column stands at offset 0 of the row.
  std::memcpy(&first, recorder().calls[2].bytes.data(), 4);
  EXPECT_EQ(first, 11);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  host_delete(o);
}

TEST_F(DataTransfer, TermWithoutRowsCallsOnceWithTheFinalCode) {
  Object* o = counted(10);
  reader(o);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  // Even with nothing stored, a reader must hear that the data has ended, so term makes one call
  // that carries a code but no rows.
  ASSERT_EQ(recorder().calls.size(), 1u);
  EXPECT_FALSE(recorder().calls[0].has_rows);
  EXPECT_EQ(recorder().calls[0].rows, 0);
  EXPECT_EQ(recorder().calls[0].code, finalcode::end);
  host_delete(o);
}

TEST_F(DataTransfer, ValueSourcesCountRepeatAndCycle) {
  Object* o = make_data();
  const char* elements[3] = {"a", "b", "c"};
  ASSERT_EQ(send(o, sel::new_col, {name("n"), item_i32(attr::value_type, 3), item_i32(attr::counter, 1)}), 0);
  // Repeat 2 uses each element for two rows and cycle 3 returns to the first element after three,
  // so eight rows read a a b b c c a a.
  ASSERT_EQ(send(o, sel::new_col,
                 {name("e"), item_i32(attr::value_type, 17), item_i32(attr::length, 1),
                  item_ptr(attr::source_pointers, elements), item_i32(attr::repeat, 2),
                  item_i32(attr::cycle, 3)}),
            0);
  const int32_t text_at = column(o, 2)->row_offset;
  ASSERT_EQ(init(o), 0);
  reader(o);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 3)}), 0);
  // Flushed and then cleared from the recorder, so that the checks at the end see the second put
  // alone.
  ASSERT_EQ(send(o, sel::flushit), 0);
  EXPECT_EQ(ints_at(0), range(1, 3));
  recorder().calls.clear();
  // The text column starts again at its first element although the put before stopped within "b",
  // while the counter goes on from 4. That is why the text begins with "aa" but the numbers run
  // from 4 to 11.
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 8)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  std::string seen;
  for (const Delivery& d : recorder().calls)
    for (int32_t r = 0; r < d.rows; ++r) seen += static_cast<char>(d.bytes[r * recorder().row_length + text_at]);
  EXPECT_EQ(seen, "aabbccaa");
  EXPECT_EQ(ints_at(0), range(4, 11));
  host_delete(o);
}

TEST_F(DataTransfer, AfterAGroupEndANewReaderStartsAtRowOne) {
  Object* o = counted(10);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 25)}), 0);
  // Ending a group leaves the object receiving, so puts may follow. The counter is not reset: the
  // 25 rows before make the new group's first value 26.
  ASSERT_EQ(term(o, {item_i32(attr::group_end, 1)}), 0);
  EXPECT_EQ(attribute(o, attr::progress), progress::receiving);
  reader(o);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 3)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(ints_at(0), range(26, 28)) << "the rows of the new group: rows 1 to 3 of it";
  ASSERT_EQ(recorder().calls.size(), 1u);
  EXPECT_EQ(recorder().calls[0].code, finalcode::end);
  host_delete(o);
}

TEST_F(DataTransfer, GroupCodesAndSuspendedReaders) {
  Object* o = counted(10);
  TransferRecord* t = reader(o);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 2)}), 0);
  // With end_only added to the group end the reader gets the end_only code, and the two rows and
  // the code arrive in a single call.
  ASSERT_EQ(term(o, {item_i32(attr::group_end_second, 1), item_i32(attr::end_only, 1)}), 0);
  ASSERT_EQ(recorder().calls.size(), 1u);
  EXPECT_EQ(recorder().calls[0].code, finalcode::end_only);
  ASSERT_EQ(send(o, sel::suspend, {item_ptr(attr::positional, t)}), 0);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 2)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::group_end, 1)}), 0);
  EXPECT_EQ(recorder().calls.size(), 1u) << "a suspended reader gets nothing";
  // Only what happens after the resume reaches this reader again; the group that ended while it
  // was suspended added no call.
  ASSERT_EQ(send(o, sel::resume, {item_ptr(attr::positional, t)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(recorder().calls.back().code, finalcode::end);
  // A null record names no transfer. The object can still be asked, as term kept it.
  EXPECT_EQ(send(o, sel::term_transfer, {item_ptr(attr::positional, nullptr)}), datastatus::unknown_transfer);
  host_delete(o);
}

// The object deletes itself when its last reader ends after `term`.
TEST_F(DataTransfer, LastTermTransferAfterTermDeletesTheObject) {
  Object* o = counted(10);
  TransferRecord* t = reader(o);
  ASSERT_EQ(term(o), 0);
  // Reading an attribute is still allowed here: an attached reader keeps the object alive after
  // term, in the terminated state.
  EXPECT_EQ(attribute(o, attr::progress), progress::terminated);
  EXPECT_EQ(send(o, sel::term_transfer, {item_ptr(attr::positional, t)}), 0);  // ASan reports any later use
}

// A buffer whose rows a reader has not taken is not reused: the rows come in
// the next round instead of being overwritten.
TEST_F(DataTransfer, UnconsumedRowsArriveInTheNextRound) {
  Object* o = counted(10);
  reader(o);
  // The first call takes no rows at all and still asks to go on; the rows it was shown must come
  // back later.
  recorder().script = {{0, disposition::advance}};
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 20)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  std::vector<int32_t> taken;
  // Starts at the second call, because the first one took nothing and its rows would otherwise be
  // counted twice. The rest must give 1 to 20 with no gap and no repeat.
  for (size_t i = 1; i < recorder().calls.size(); ++i)
    for (int32_t r = 0; r < recorder().calls[i].rows; ++r) {
      int32_t v = 0;
      std::memcpy(&v, recorder().calls[i].bytes.data() + r * recorder().row_length, 4);
      taken.push_back(v);
    }
  EXPECT_EQ(taken, range(1, 20));
  host_delete(o);
}

TEST_F(DataTransfer, FailingReaderRaisesTheStepCondition) {
  Object* o = counted(10);
  reader(o);
  recorder().fail_with = st::make(0x80122099u);
  // The reader's status comes back unchanged as the result of put. The rows are stored all the
  // same, so a caller must not put them a second time.
  EXPECT_EQ(put(o, {item_i32(attr::row_count, 11)}), st::make(0x80122099u)) << "a full buffer of 11 rows";
  recorder().fail_with = datastatus::no_memory;
  EXPECT_EQ(send(o, sel::flushit), datastatus::no_memory);
  // The two failures leave two step conditions, in the order in which they happened.
  EXPECT_EQ(host_step_conditions(), (std::vector<int32_t>{1012, 1016}));
  recorder().fail_with = 0;
  recorder().calls.clear();
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 2)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  // The 11 rows of the failed put and the 2 put afterwards arrive together, in order and without a
  // gap.
  EXPECT_EQ(ints_at(0), range(1, 13)) << "the rows a failing reader did not take stay buffered";
  host_delete(o);
}

TEST_F(DataTransfer, UnknownItemsAreRefused) {
  Object* o = counted(10);
  EXPECT_EQ(put(o, {item_i32(999, 1)}), st::bad_item);
  Object* r = nullptr;
  ASSERT_EQ(host_new_inst("test", "reader", &r, nullptr), 0);
  readers_.push_back(r);
  // The unknown id 999 stands last, after the item that names the reader, and the send is still
  // refused.
  EXPECT_EQ(send(o, sel::init_transfer,
                 {item_of(102, ty::pointer), item_obj(763, r), item_i32(764, 766), item_i32(999, 1)}),
            st::bad_item);
  // A put of zero rows is valid and stores nothing, so the count of 0 below also shows that the
  // refused put left no row behind.
  EXPECT_EQ(put(o, {item_i32(attr::row_count, 0)}), 0);
  EXPECT_EQ(attribute(o, attr::rows_stored), 0);
  host_delete(o);
}

// With a varying-length text column the pool stays flat: a reused buffer
// releases the copies its rows held.
TEST_F(DataTransfer, PoolDoesNotGrowWithTheRows) {
  Object* o = make_data();
  const char* text = "a varying text of some length";
  // Stride 0 keeps the source on the one pointer for all rows, so no array of pointers is needed.
  ASSERT_EQ(send(o, sel::new_col, {name("s"), item_i32(attr::value_type, 17), item_i32(attr::length, 0),
                                       item_ptr(attr::source_pointers, &text), item_i32(attr::stride, 0)}),
            0);
  ASSERT_EQ(init(o), 0);
  reader(o);
  // Whole buffers, so that both counts leave the same rows buffered.
  const int32_t per_buffer = attribute(o, attr::rows_per_buffer);
  // Integer division rounds down to whole buffers: with 300 rows per buffer, 10000 / 300 is 33,
  // which gives 9900 rows.
  const int32_t ten_thousand = 10000 / per_buffer * per_buffer;
  ASSERT_EQ(put(o, {item_i32(attr::row_count, ten_thousand)}), 0);
  // Measured after many rows, when the buffers have been in use; nine times as many rows more must
  // then leave the figure exactly equal.
  const int64_t at_10000 = o->pool->live_bytes;
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 9 * ten_thousand)}), 0);
  EXPECT_EQ(o->pool->live_bytes, at_10000);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  host_delete(o);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// `set_col` after rows were put takes effect at the next `put`.
TEST_F(DataTransfer, SetColChangesTheSourceOfLaterRows) {
  Object* o = make_data();
  int32_t a = 1, b = 2;
  ASSERT_EQ(send(o, sel::new_col, {name("v"), item_i32(attr::value_type, 3), item_ptr(attr::source, &a)}), 0);
  ASSERT_EQ(init(o), 0);
  reader(o);
  ASSERT_EQ(put(o), 0);
  ASSERT_EQ(send(o, sel::set_col, {item_i32(attr::column_number, 1), item_ptr(attr::source, &b)}), 0);
  ASSERT_EQ(put(o), 0);
  // A counter replaces the source address, so the two rows of the next put hold 7 and 8 and b is
  // no longer read.
  ASSERT_EQ(send(o, sel::set_col, {item_i32(attr::column_number, 1), item_i32(attr::counter, 7)}), 0);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 2)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(ints_at(0), (std::vector<int32_t>{1, 2, 7, 8}));
  host_delete(o);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// The reader's own items come back with every call; a stored table's texts
// are read zero-terminated.
TEST_F(DataTransfer, ReaderItemsAndStoredTexts) {
  Object* o = make_data();
  const char* stored = "from a stored table";
  ASSERT_EQ(send(o, sel::new_col, {name("t"), item_i32(attr::value_type, 20), item_i32(attr::length, 8),
                                   item_ptr(attr::source_pointers, &stored), item_i32(attr::stride, 0)}),
            0);
  ASSERT_EQ(init(o), 0);
  AttributeItem mine[2] = {item_i32(1, 1), item_i32(2, 2)};
  reader(o, {item_list(attr::reader_items, mine, 2)});
  ASSERT_EQ(put(o, {item_flag(attr::stored_values, 1)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  ASSERT_EQ(recorder().calls.size(), 1u);
  EXPECT_EQ(recorder().calls[0].reader_items, 2);
  const auto& row = recorder().calls[0].bytes;
  // The row holds a four-byte length and then the value. The stored text is longer than the
  // column's 8, so it is cut to "from a s" and the length reads 8.
  EXPECT_EQ(std::string(row.begin() + 4, row.begin() + 12), "from a s");
  EXPECT_EQ(ints_at(0), (std::vector<int32_t>{8}));
  host_delete(o);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// A continuing column walks on across puts, also when the column changes in
// between; another starts again at its first element at every put.
TEST_F(DataTransfer, ContinueFlagKeepsTheSourcePositionAcrossPuts) {
  Object* o = make_data();
  int32_t values[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(send(o, sel::new_col, {name("c"), item_i32(attr::value_type, 3), item_ptr(attr::source, values),
                                   item_i32(attr::continue_flag, 1)}),
            0);
  ASSERT_EQ(send(o, sel::new_col, {name("r"), item_i32(attr::value_type, 3), item_ptr(attr::source, values)}), 0);
  ASSERT_EQ(init(o), 0);
  reader(o);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 2)}), 0);
  ASSERT_EQ(put(o), 0);
  // Only the label of the second column changes, yet the first must keep its place. With puts of
  // 2, 1 and 2 rows it walks 1 2, 3, 4 5, while the second column restarts as 1 2, 1, 1 2.
  ASSERT_EQ(send(o, sel::set_col, {item_i32(attr::column_number, 2), name("R", attr::label)}), 0);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 2)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(ints_at(0), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ints_at(4), (std::vector<int32_t>{1, 2, 1, 1, 2}));
  host_delete(o);
}

// A fixed field (a negative length) is taken whole, a NUL byte too, without
// its trailing blanks; a zero-terminated text ends at its first NUL. Each on
// the plain path (a moving source) and the general one (the record of the put).
TEST_F(DataTransfer, FixedFieldsKeepEveryByte) {
  char field[] = {'a', '\0', 'z', ' ', ' '};
  const struct {
    const char* what;
    int32_t length;
    bool from_record;
    std::string value;
  } cases[] = {
      {"a fixed field", -5, false, std::string("a\0z", 3)},
      {"a fixed field from the record", -5, true, std::string("a\0z", 3)},
      {"a zero-terminated text", 5, false, "a"},
      {"a zero-terminated text from the record", 5, true, "a"},
  };
  for (const auto& c : cases) {
    // Reset for each case, because the checks read calls[0] and would otherwise see the first
    // case's row again.
    recorder() = Recorder{};
    Object* o = make_data();
    std::vector<AttributeItem> items = {name("t"), item_i32(attr::value_type, coltype::text),
                                        item_i32(attr::length, c.length)};
    if (!c.from_record) items.push_back(item_ptr(attr::source, field));
    ASSERT_EQ(send(o, sel::new_col, items), 0) << c.what;
    ASSERT_EQ(init(o), 0) << c.what;
    const int32_t offset = column(o, 1)->row_offset;
    TransferRecord* t = reader(o);
    std::vector<AttributeItem> put_items;
    // Here the column has no source of its own; the put supplies the address and a stride of 5,
    // the size of the field.
    if (c.from_record) put_items = {item_ptr(attr::source, field), item_i32(attr::stride, 5)};
    ASSERT_EQ(put(o, put_items), 0) << c.what;
    ASSERT_EQ(term(o), 0) << c.what;
    ASSERT_FALSE(recorder().calls.empty()) << c.what;
    const std::vector<uint8_t>& row = recorder().calls[0].bytes;
    ASSERT_GE(offset, 4) << c.what;
    ASSERT_GE(row.size(), static_cast<size_t>(offset) + 5) << c.what;
    int32_t length = 0;
    std::memcpy(&length, row.data() + offset - 4, 4);  // the length stands just before the value
    // Checked before the string is built, so that a wrong length fails the test and does not read
    // past the row.
    ASSERT_TRUE(length >= 0 && length <= 5) << c.what << ": " << length;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data()) + offset, static_cast<size_t>(length)), c.value)
        << c.what;
    EXPECT_EQ(send(o, sel::term_transfer, {item_ptr(attr::positional, t)}), 0) << c.what;  // the object goes
  }
}

}  // namespace
}  // namespace testing_support
