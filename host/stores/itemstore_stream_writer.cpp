#include "host/stores/itemstore_stream_writer.h"

#include <algorithm>
#include <new>

#include "host/stores/itemstore_db.h"

Status StreamWriter::append(const void* data, size_t count) {
  if (count == 0) return 0;
  if (!data || !db_) return st::stream_not_written;
  const auto* p = static_cast<const uint8_t*>(data);
  const size_t chunk = static_cast<size_t>(StoreDb::kChunk);
  try {
    while (count > 0) {
      std::vector<uint8_t>& into = head_.size() < chunk ? head_ : tail_;
      const size_t n = std::min(count, chunk - into.size());
      // The head is kept with the member once written, so it grows as its
      // bytes need (never past a chunk) instead of taking a whole chunk for
      // a member of a few bytes.
      if (into.capacity() < into.size() + n) into.reserve(std::min(chunk, std::max(into.size() + n, 2 * into.capacity())));
      into.insert(into.end(), p, p + n);
      p += n;
      count -= n;
      written_ += static_cast<int64_t>(n);
      if (tail_.size() == chunk) {
        Status s = flush();
        if (failed(s)) return s;
      }
    }
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

Status StreamWriter::flush() {
  if (tail_.empty()) return 0;
  Status s = stream_ == 0 ? db_->new_stream(&stream_) : 0;
  if (!failed(s)) s = db_->put_chunk(stream_, ++chunks_, tail_);
  tail_.clear();
  return s;
}

Status StreamWriter::finish() { return flush(); }

Status StreamWriter::discard() {
  tail_.clear();
  if (stream_ == 0) return 0;
  Status s = db_->drop_stream(stream_);
  stream_ = 0;
  return s;
}
