#include "yol/xop/source_spool.h"

#include <algorithm>
#include <cstring>

namespace {
// The bytes the reader writes into a column's value buffer; 0 for a column
// whose values it does not write there, -1 for a type it cannot read.
int32_t value_bytes(const ColumnRecord* c) {
  if (!c->source || c->width == 0 || c->source_kind == colsource::counter) return 0;
  switch (c->type) {
    case coltype::byte: return 1;
    case coltype::i16: return 2;
    case coltype::i32: return 4;
    case coltype::i64:
    case coltype::handle: return 8;
    case coltype::number: return std::min(c->width, 8);
    case coltype::zero_text:
    case coltype::counted: return c->width;
    default: return -1;
  }
}

bool is_number(const ColumnRecord* c) {
  return c->type == coltype::i16 || c->type == coltype::i32 || c->type == coltype::i64 ||
         (c->type == coltype::number && c->width == 8);
}
}  // namespace

void SourceSpool::begin(ColumnRecord* columns, int32_t count, int64_t rows) {
  end();
  described_ = true;
  int32_t i = 0;
  int64_t bytes = 0;
  for (ColumnRecord* c = columns; c && i < count; c = c->next, ++i) {
    const int32_t n = value_bytes(c);
    if (n < 0) {
      columns_.clear();
      return;
    }
    if (n > 0) columns_.push_back({c, n, c->type, is_number(c)}), bytes += n;
  }
  if (bytes == 0 || bytes > memory_limit_ || rows <= 0 || rows == INT64_MAX) {
    columns_.clear();
    return;
  }
  row_bytes_ = static_cast<int32_t>(bytes);
  rows_ = rows;
  active_ = true;
}

bool SourceSpool::rebind(ColumnRecord* columns, int32_t count, int64_t rows) {
  if (!complete_ || rows != rows_) return false;
  std::vector<Column> now;
  int32_t i = 0;
  for (ColumnRecord* c = columns; c && i < count; c = c->next, ++i) {
    const int32_t n = value_bytes(c);
    if (n < 0) return false;
    if (n > 0) now.push_back({c, n, c->type, is_number(c)});
  }
  if (now.size() != columns_.size()) return false;
  // The records taken at begin may be gone: only what was noted of them counts.
  for (size_t k = 0; k < now.size(); ++k) {
    const Column& was = columns_[k];
    if (!was.number || was.type != now[k].type || was.bytes != now[k].bytes) return false;
  }
  columns_ = std::move(now);
  return true;
}

void SourceSpool::end() {
  columns_.clear();
  row_bytes_ = 0;
  rows_ = kept_ = cursor_ = 0;
  described_ = active_ = false;
  stop();
}

void SourceSpool::stop() {
  kept_ = cursor_ = 0;
  complete_ = in_pass_ = spilled_ = false;
  std::vector<uint8_t>().swap(buffer_);
  buffer_at_ = filled_ = 0;
  file_.close();
}

void SourceSpool::last_pass() {
  if (!complete_) stop();
}

void SourceSpool::restart() {
  // A pass that ended early kept only some rows, and rows that cannot be
  // read back are of no use: recording starts over.
  if (!complete_ || (spilled_ && failed(file_.rewind()))) stop();
  if (spilled_) buffer_.clear();
  cursor_ = 0;
  buffer_at_ = 0;
  in_pass_ = active_;
}

void SourceSpool::record(int64_t row) {
  if (!active_ || complete_ || !in_pass_) return;
  if (row != kept_) {
    stop();
    return;
  }
  // The buffer grows a block of rows at a time, not a row at a time.
  if (filled_ + size_t(row_bytes_) > buffer_.size())
    buffer_.resize(std::max(filled_ + size_t(row_bytes_), std::min(2 * buffer_.size(), size_t(memory_limit_))));
  uint8_t* to = buffer_.data() + filled_;
  for (const Column& c : columns_) {
    std::memcpy(to, c.record->source, size_t(c.bytes));
    to += c.bytes;
  }
  filled_ += size_t(row_bytes_);
  ++kept_;
  if (int64_t(filled_) + row_bytes_ > memory_limit_ && kept_ < rows_ && !flush()) return;
  if (kept_ == rows_) {
    complete_ = true;
    in_pass_ = false;  // this pass read the reader to its end; the next one replays
    if (spilled_ && !flush()) return;
    buffer_.resize(filled_);  // what is kept, and no more
  }
}

// The rows recorded so far go to the work file.
bool SourceSpool::flush() {
  if (!spilled_ && failed(file_.open())) {
    stop();
    return false;
  }
  spilled_ = true;
  if (failed(file_.write(buffer_.data(), filled_))) {
    stop();
    return false;
  }
  filled_ = 0;
  return true;
}

// The next rows of the work file, as many as the memory limit holds.
Status SourceSpool::refill() {
  const int64_t per_buffer = std::max<int64_t>(memory_limit_ / row_bytes_, 1);
  const int64_t rows = std::min(per_buffer, rows_ - cursor_);
  buffer_.resize(size_t(rows * row_bytes_));
  buffer_at_ = 0;
  Status s = file_.read(buffer_.data(), buffer_.size());
  if (failed(s)) stop();
  return s;
}

void SourceSpool::put_back(const uint8_t* row) {
  for (const Column& c : columns_) {
    std::memcpy(c.record->source, row, size_t(c.bytes));
    row += c.bytes;
  }
}

Status SourceSpool::replay() {
  const uint8_t* row = nullptr;
  int64_t taken = 0;
  return take(1, &row, &taken);
}

Status SourceSpool::take(int64_t most, const uint8_t** rows, int64_t* taken) {
  *taken = 0;
  *rows = nullptr;
  if (cursor_ >= rows_ || most <= 0) return 0;
  if (spilled_ && buffer_at_ >= buffer_.size())
    if (Status s = refill(); failed(s)) return s;
  const size_t at = spilled_ ? buffer_at_ : size_t(cursor_ * row_bytes_);
  const int64_t held = int64_t(spilled_ ? buffer_.size() - at : size_t(rows_ - cursor_) * size_t(row_bytes_)) / row_bytes_;
  *taken = std::min(most, held);
  *rows = buffer_.data() + at;
  put_back(*rows + size_t(*taken - 1) * size_t(row_bytes_));
  buffer_at_ = at + size_t(*taken) * size_t(row_bytes_);
  cursor_ += *taken;
  return 0;
}

int32_t SourceSpool::place_of(const ColumnRecord* c) const {
  int32_t at = 0;
  for (const Column& k : columns_) {
    if (k.record == c) return k.number ? at : -1;
    at += k.bytes;
  }
  return -1;
}
