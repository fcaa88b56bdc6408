// The rows of a level's source as the reader delivered them into its
// columns' value buffers, kept from the first whole pass so that every later
// pass of the level (an operator's second look, the next operator, the row
// loop) takes them back with a copy instead of decoding the stored table
// again. Rows stay in memory up to a limit and go to a host work file beyond
// it, so memory stays flat however many rows the source has.
//
// A pass starts with `restart` (the reader attached or rewound). While the
// rows are not all kept, the pass records: each row the reader delivers in
// order is added. Once every row is kept, a pass replays them. A row read
// out of order, or a work file that fails, ends the pass's recording: the
// reader is read as before, and the next pass records again.
#pragma once
#include <cstdint>
#include <vector>

#include "host/core/status.h"
#include "host/graphics/work_file.h"
#include "yol/include/data_records.h"

class SourceSpool {
 public:
  // Bytes of rows kept in memory before they go to the work file.
  static constexpr int64_t kDefaultMemoryLimit = int64_t{1} << 20;

  explicit SourceSpool(int64_t memory_limit = kDefaultMemoryLimit) : memory_limit_(memory_limit) {}
  SourceSpool(const SourceSpool&) = delete;
  SourceSpool& operator=(const SourceSpool&) = delete;

  // Starts over for a source of `rows` rows whose values the reader writes
  // into the value buffers of `columns` (a list of `count`). A source of an
  // unknown or empty row count, or of no buffers, is never kept.
  void begin(ColumnRecord* columns, int32_t count, int64_t rows);
  // Forgets the source and its rows; nothing is kept until the next begin.
  void end();
  // True from begin to end.
  bool described() const { return described_; }
  // A pass starts at the source's first row.
  void restart();
  // True when the pass takes its rows from here.
  bool replaying() const { return complete_ && in_pass_; }
  // The reader has just delivered row `row` of the pass into the buffers.
  void record(int64_t row);
  // The pass's next row back into the buffers; past the last row nothing
  // changes, as with the reader.
  Status replay();
  // The pass's next rows at once, up to `most`, read where they are kept:
  // `*rows` their bytes, row_bytes() a row, `*taken` how many (0 past the
  // last row). The buffers then hold the last row taken, as after as many
  // replays. Only while replaying.
  Status take(int64_t most, const uint8_t** rows, int64_t* taken);
  int32_t row_bytes() const { return row_bytes_; }
  // Where a column's value lies in a row taken, -1 when the spool keeps
  // none of it or keeps a number that reads back otherwise (a double of
  // fewer than 8 bytes).
  int32_t place_of(const ColumnRecord* c) const;
  // The reader is read in another way from now on: the pass neither
  // records nor replays.
  void leave_pass() { in_pass_ = false; }
  // The pass just started is the source's last: rows not all kept by now
  // would never be replayed, so none are kept (a complete spool still
  // replays).
  void last_pass();
  // True when every row is kept and none of them went to the work file.
  bool in_memory() const { return complete_ && !spilled_; }
  // The kept rows taken as the rows of another source of `rows` rows whose
  // buffers are `columns` (a list of `count`), as when a table written from
  // these buffers is read back: only when every row is kept and the columns
  // hold numbers of the same types, in the same order (a number reads back
  // as it was written; a text or a handle may not). False leaves the
  // spool as it was.
  bool rebind(ColumnRecord* columns, int32_t count, int64_t rows);

 private:
  struct Column {
    ColumnRecord* record;
    int32_t bytes;
    int32_t type;  // as the record had it when it was taken
    bool number;
  };
  bool flush();
  Status refill();
  // The row's values into the buffers.
  void put_back(const uint8_t* row);
  // The rows cannot be kept (a row came out of order, the work file
  // failed): they are forgotten; the next pass records again.
  void stop();

  int64_t memory_limit_;
  std::vector<Column> columns_;
  int32_t row_bytes_ = 0;
  int64_t rows_ = 0;      // of the source
  int64_t kept_ = 0;      // rows recorded so far (all rows once complete_)
  int64_t cursor_ = 0;    // the pass's next row
  bool described_ = false;
  bool active_ = false;   // the source can be kept
  bool complete_ = false;
  bool in_pass_ = false;  // the current pass is in step with the spool
  bool spilled_ = false;  // rows went to the work file
  std::vector<uint8_t> buffer_;  // rows not yet written (recording) or read ahead (replaying)
  size_t buffer_at_ = 0;         // replaying: the next row's offset in buffer_
  size_t filled_ = 0;            // recording: the bytes of buffer_ rows are in
  WorkFile file_;
};
