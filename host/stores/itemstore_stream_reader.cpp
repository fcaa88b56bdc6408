/*
 * Serves any byte range of a member from two places: the head bytes held in memory, then numbered
 * chunks fetched from the database. A read goes through copy, which asks hold for each chunk it
 * needs, and hold keeps just one, so neighbouring small reads share a fetch. start must come
 * first, since it supplies the database and resets that cache.
 */
#include "host/stores/itemstore_stream_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "host/stores/itemstore_db.h"

void StreamReader::start(StoreDb* db, int64_t item, int64_t stream, std::vector<uint8_t> head, int64_t size) {
  db_ = db;
  item_ = item;
  stream_ = stream;
  head_ = std::move(head);
  size_ = size;
  chunk_.clear();
  held_ = 0;
}

Status StreamReader::hold(int64_t seq) {
  if (held_ == seq) return 0;
  // Forgotten before the fetch, because a failed one may leave chunk_ changed while held_ still
  // named the old chunk.
  held_ = 0;
  Status s = db_->get_chunk(item_, stream_, seq, &chunk_);
  if (failed(s)) return s;
  // Every chunk is full but the last, which ends the member.
  const int64_t from = static_cast<int64_t>(head_.size()) + (seq - 1) * StoreDb::kChunk;
  if (static_cast<int64_t>(chunk_.size()) != std::min(StoreDb::kChunk, size_ - from)) return st::stream_unreadable;
  held_ = seq;
  return 0;
}

Status StreamReader::copy(int64_t at, size_t count, uint8_t* out) {
  const int64_t in_head = static_cast<int64_t>(head_.size());
  while (count > 0) {
    if (at < in_head) {
      const size_t n = std::min(count, static_cast<size_t>(in_head - at));
      std::memcpy(out, head_.data() + at, n);
      at += static_cast<int64_t>(n);
      out += n;
      count -= n;
      continue;
    }
    if (stream_ == 0) return st::stream_unreadable;
    // Chunks count from 1 after the head: the first byte past it is in chunk 1, the byte kChunk
    // further on in chunk 2.
    const int64_t seq = (at - in_head) / StoreDb::kChunk + 1;
    Status s = hold(seq);
    if (failed(s)) return s;
    const int64_t offset = at - in_head - (seq - 1) * StoreDb::kChunk;
    const size_t n = std::min(count, chunk_.size() - static_cast<size_t>(offset));
    std::memcpy(out, chunk_.data() + offset, n);
    at += static_cast<int64_t>(n);
    out += n;
    count -= n;
  }
  return 0;
}

Status StreamReader::load_all() {
  if (stream_ == 0) return 0;
  std::vector<uint8_t> all;
  try {
    all.resize(static_cast<size_t>(size_));
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  Status s = copy(0, all.size(), all.data());
  if (failed(s)) return s;
  // With stream 0 and all bytes as the head, later copies need no database. A failure above
  // returns before this, leaving head and stream as they were.
  start(db_, item_, 0, std::move(all), size_);
  return 0;
}
