#include "yol/xop/source_spool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A source of four columns as the reader fills them: a number, an int32, a
// text of five bytes and a string handle; a fifth column of counters is no
// value the reader writes.
struct Source {
  double number = 0;
  int32_t integer = 0;
  char text[5] = {};
  void* handle = nullptr;
  int64_t counter = 0;
  ColumnRecord columns[5] = {};

  Source() {
    const struct {
      int32_t type, width;
      void* source;
    } shape[] = {{coltype::number, 8, &number},
                 {coltype::i32, 4, &integer},
                 {coltype::counted, 5, text},
                 {coltype::handle, 8, &handle},
                 {coltype::i64, 8, &counter}};
    for (int i = 0; i < 5; ++i) {
      columns[i] = ColumnRecord{};
      columns[i].type = shape[i].type;
      columns[i].width = shape[i].width;
      columns[i].source = shape[i].source;
      columns[i].number = i + 1;
      if (i < 4) columns[i].next = &columns[i + 1];
    }
    columns[4].source_kind = colsource::counter;
  }
  // What the reader delivers as row r.
  void deliver(int64_t r) {
    number = 0.5 * double(r);
    integer = int32_t(r * 3);
    for (int k = 0; k < 5; ++k) text[k] = static_cast<char>('a' + (r / (k + 1)) % 26);
    handle = reinterpret_cast<void*>(static_cast<uintptr_t>(r + 1));
  }
  void scramble() {
    number = -1, integer = -1, handle = &counter;
    std::memset(text, '?', sizeof text);
  }
  bool holds(int64_t r) const {
    Source want;
    want.deliver(r);
    return number == want.number && integer == want.integer && std::memcmp(text, want.text, sizeof text) == 0 &&
           handle == want.handle;
  }
};

// One whole pass read from the reader and recorded.
void record_pass(SourceSpool& spool, Source& s, int64_t rows) {
  spool.restart();
  for (int64_t r = 0; r < rows; ++r) {
    EXPECT_FALSE(spool.replaying());
    s.deliver(r);
    spool.record(r);
  }
}

TEST(SourceSpool, ReplaysEveryRowInMemoryAndThroughTheWorkFile) {
  const struct {
    int64_t memory_limit, rows;
    bool in_memory;
  } cases[] = {{SourceSpool::kDefaultMemoryLimit, 1000, true},
               {SourceSpool::kDefaultMemoryLimit, 1, true},
               {64, 1000, false},   // a row of 25 bytes: two rows a buffer
               {25, 7, false},      // exactly one row a buffer
               {1000, 40, true}};   // the rows fill the limit exactly
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memory_limit << " bytes, " << c.rows << " rows");
    Source s;
    SourceSpool spool(c.memory_limit);
    spool.begin(s.columns, 5, c.rows);
    record_pass(spool, s, c.rows);
    EXPECT_EQ(spool.in_memory(), c.in_memory);
    s.counter = 77;
    for (int pass = 0; pass < 2; ++pass) {  // each pass from the first row again
      spool.restart();
      ASSERT_TRUE(spool.replaying());
      for (int64_t r = 0; r < c.rows; ++r) {
        s.scramble();
        ASSERT_EQ(spool.replay(), 0);
        ASSERT_TRUE(s.holds(r)) << "row " << r;
      }
      // Past the last row nothing changes, as with the reader; the counter never does.
      ASSERT_EQ(spool.replay(), 0);
      EXPECT_TRUE(s.holds(c.rows - 1));
      EXPECT_EQ(s.counter, 77);
    }
  }
}

// Rows taken in place, many at a time, are the rows replayed one by one:
// the numbers at their places in each row, never more rows than a buffer
// holds or the source has, and the buffers hold the last row taken. Texts,
// handles and counters have no place to be read at.
TEST(SourceSpool, TakesRowsInPlaceAsTheyWouldReplay) {
  const struct {
    int64_t memory_limit, rows, most;
  } cases[] = {{SourceSpool::kDefaultMemoryLimit, 1000, 64},  // in memory: as many as asked
               {SourceSpool::kDefaultMemoryLimit, 10, 64},    // fewer rows than asked
               {64, 1000, 64},                                // spilled: two rows a buffer
               {250, 37, 3},                                  // ten rows a buffer, three at a time
               {25, 7, 5}};                                   // one row a buffer
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memory_limit << " bytes, " << c.rows << " rows, " << c.most << " at a time");
    Source s;
    SourceSpool spool(c.memory_limit);
    spool.begin(s.columns, 5, c.rows);
    record_pass(spool, s, c.rows);
    ASSERT_EQ(spool.row_bytes(), 25);
    EXPECT_EQ(spool.place_of(&s.columns[0]), 0);
    EXPECT_EQ(spool.place_of(&s.columns[1]), 8);
    for (int k : {2, 3, 4}) EXPECT_EQ(spool.place_of(&s.columns[k]), -1) << "column " << k;
    const int64_t per_buffer = std::max<int64_t>(c.memory_limit / 25, 1);
    spool.restart();
    ASSERT_TRUE(spool.replaying());
    int64_t next = 0;
    while (next < c.rows) {
      s.scramble();
      const uint8_t* rows = nullptr;
      int64_t taken = 0;
      ASSERT_EQ(spool.take(c.most, &rows, &taken), 0);
      ASSERT_GT(taken, 0) << "at row " << next;
      EXPECT_LE(taken, std::min(c.most, spool.in_memory() ? c.rows : per_buffer));
      for (int64_t i = 0; i < taken; ++i) {
        double number = 0;
        int32_t integer = 0;
        std::memcpy(&number, rows + 25 * i, sizeof number);
        std::memcpy(&integer, rows + 25 * i + 8, sizeof integer);
        Source want;
        want.deliver(next + i);
        ASSERT_EQ(number, want.number) << "row " << next + i;
        ASSERT_EQ(integer, want.integer) << "row " << next + i;
      }
      next += taken;
      ASSERT_TRUE(s.holds(next - 1));
    }
    EXPECT_EQ(next, c.rows);
    const uint8_t* rows = nullptr;
    int64_t taken = 1;
    EXPECT_EQ(spool.take(c.most, &rows, &taken), 0);
    EXPECT_EQ(taken, 0) << "past the last row";
    EXPECT_TRUE(s.holds(c.rows - 1));
  }
}

TEST(SourceSpool, APassThatEndsEarlyOrReadsOutOfOrderKeepsNothing) {
  Source s;
  SourceSpool spool(64);
  spool.begin(s.columns, 5, 10);
  record_pass(spool, s, 6);  // stops before the end
  spool.restart();
  EXPECT_FALSE(spool.replaying());
  s.deliver(0);
  spool.record(0);
  s.deliver(0);
  spool.record(0);  // the same row again: out of step
  for (int64_t r = 1; r < 10; ++r) s.deliver(r), spool.record(r);
  spool.restart();
  EXPECT_FALSE(spool.replaying());
  // A row read another way leaves the pass to the reader.
  spool.restart();
  s.deliver(0);
  spool.record(0);
  spool.leave_pass();
  for (int64_t r = 1; r < 10; ++r) s.deliver(r), spool.record(r);
  spool.restart();
  EXPECT_FALSE(spool.replaying());
  // A whole pass in order is kept.
  record_pass(spool, s, 10);
  spool.restart();
  ASSERT_TRUE(spool.replaying());
  for (int64_t r = 0; r < 10; ++r) {
    ASSERT_EQ(spool.replay(), 0);
    ASSERT_TRUE(s.holds(r));
  }
}

// The last pass of a source keeps nothing that is not kept already (no copy
// of rows nobody will replay, not even through the work file); rows kept
// whole before it are still replayed.
TEST(SourceSpool, TheLastPassKeepsNothingNewAndStillReplaysWhatWasKept) {
  const struct {
    int64_t memory_limit;
    bool kept_before;
  } cases[] = {{64, false}, {SourceSpool::kDefaultMemoryLimit, false}, {64, true}, {1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memory_limit << " bytes, kept before " << c.kept_before);
    Source s;
    SourceSpool spool(c.memory_limit);
    spool.begin(s.columns, 5, 10);
    if (c.kept_before) record_pass(spool, s, 10);
    spool.restart();
    spool.last_pass();
    ASSERT_EQ(spool.replaying(), c.kept_before);
    for (int64_t r = 0; r < 10; ++r) {
      if (c.kept_before) {
        s.scramble();
        ASSERT_EQ(spool.replay(), 0);
        ASSERT_TRUE(s.holds(r)) << "row " << r;
      } else {
        s.deliver(r);
        spool.record(r);
      }
    }
    EXPECT_EQ(spool.in_memory(), c.kept_before && c.memory_limit >= 250);
    spool.restart();
    EXPECT_EQ(spool.replaying(), c.kept_before);
  }
}

TEST(SourceSpool, SourcesItCannotKeepAreReadFromTheReader) {
  Source s;
  ColumnRecord odd = s.columns[0];
  odd.type = 99;  // a type the reader does not write
  odd.next = nullptr;
  const struct {
    const char* what;
    ColumnRecord* columns;
    int32_t count;
    int64_t rows, memory_limit;
  } cases[] = {{"rows not known", s.columns, 5, INT64_MAX, SourceSpool::kDefaultMemoryLimit},
               {"no rows", s.columns, 5, 0, SourceSpool::kDefaultMemoryLimit},
               {"an unknown type", &odd, 1, 10, SourceSpool::kDefaultMemoryLimit},
               {"only counters", &s.columns[4], 1, 10, SourceSpool::kDefaultMemoryLimit},
               {"a row above the limit", s.columns, 5, 10, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SourceSpool spool(c.memory_limit);
    spool.begin(c.columns, c.count, c.rows);
    EXPECT_TRUE(spool.described());
    record_pass(spool, s, 10);
    spool.restart();
    EXPECT_FALSE(spool.replaying());
  }
}

TEST(SourceSpool, ANewSourceForgetsTheRowsOfTheLast) {
  Source s;
  SourceSpool spool;
  spool.begin(s.columns, 5, 3);
  record_pass(spool, s, 3);
  spool.end();
  EXPECT_FALSE(spool.described());
  spool.restart();
  EXPECT_FALSE(spool.replaying());
  spool.begin(s.columns, 2, 3);  // the number and the integer only
  record_pass(spool, s, 3);
  spool.restart();
  ASSERT_TRUE(spool.replaying());
  s.scramble();
  ASSERT_EQ(spool.replay(), 0);
  EXPECT_EQ(s.number, 0);
  EXPECT_EQ(s.integer, 0);
  EXPECT_EQ(s.handle, &s.counter);  // left as it stood
}
// Rows kept from one source's buffers replay into another's, as when a
// table written from them is read back, only where numbers read back as
// they were written: every row kept, the same count of rows, the same
// number types in the same order.
TEST(SourceSpool, KeptRowsBecomeAnotherSourcesOnlyWhenTheyReadBackAlike) {
  Source written;  // the number and the integer of each row, written
  SourceSpool spool(64);  // 12 bytes a row: spilled
  spool.begin(written.columns, 2, 10);
  record_pass(spool, written, 10);
  Source read;
  // The number, then a text or an int64 where the integer was.
  ColumnRecord with_text[2] = {read.columns[0], read.columns[2]};
  ColumnRecord with_i64[2] = {read.columns[0], read.columns[1]};
  for (ColumnRecord* pair : {with_text, with_i64}) pair[0].next = &pair[1], pair[1].next = nullptr;
  with_i64[1].type = coltype::i64;
  const struct {
    const char* what;
    ColumnRecord* columns;
    int32_t count;
    int64_t rows;
  } refused[] = {{"other rows", read.columns, 2, 11},
                 {"fewer columns", read.columns, 1, 10},
                 {"a text", with_text, 2, 10},
                 {"another type", with_i64, 2, 10}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(spool.rebind(c.columns, c.count, c.rows));
  }
  ASSERT_TRUE(spool.rebind(read.columns, 2, 10));
  spool.restart();
  ASSERT_TRUE(spool.replaying());
  for (int64_t r = 0; r < 10; ++r) {
    read.scramble();
    ASSERT_EQ(spool.replay(), 0);
    EXPECT_EQ(read.number, 0.5 * double(r));
    EXPECT_EQ(read.integer, int32_t(r * 3));
  }
  Source text_source;  // a source with a text is never taken by another
  SourceSpool texts;
  texts.begin(text_source.columns, 3, 2);
  record_pass(texts, text_source, 2);
  EXPECT_FALSE(texts.rebind(read.columns, 3, 2));
  SourceSpool unfinished;
  unfinished.begin(written.columns, 2, 10);
  record_pass(unfinished, written, 9);
  EXPECT_FALSE(unfinished.rebind(read.columns, 2, 10));
}
}  // namespace
