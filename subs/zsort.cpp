// The sort driver (include/zsort.h).
#include "subs/include/zsort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <queue>
#include <vector>

#include "host/graphics/work_file.h"

namespace {
constexpr int64_t kDefaultMemory = int64_t{1} << 20;
constexpr size_t kFanIn = 32;  // runs merged at once (each keeps a work file's buffer)

// Records lie end to end in bytes; entries past the records count are leftovers or unfilled space.
struct Buffer {
  std::vector<uint8_t> bytes;
  size_t records = 0;
};

class Sorter {
 public:
  explicit Sorter(SortRequest* r) : r_(r), length_(static_cast<size_t>(r->record_length)),
                                    key_(static_cast<size_t>(r->key_length)) {}
  int32_t run();

 private:
  // The key is the first key_ bytes of the record, compared as unsigned bytes. With a zero key
  // length all records tie and keep their input order.
  bool less(const uint8_t* a, const uint8_t* b) const { return std::memcmp(a, b, key_) < 0; }
  int32_t fill(Buffer* b, bool* more);
  void sort_buffer(Buffer* b, std::vector<const uint8_t*>* order) const;
  int32_t spill(const Buffer& b);
  int32_t merge(std::vector<std::unique_ptr<WorkFile>>& runs, WorkFile* into);
  int32_t put_in_memory(const Buffer& b);

  SortRequest* r_;
  size_t length_, key_;
  // Kept in input order, because merge breaks ties by position in this list.
  std::vector<std::unique_ptr<WorkFile>> runs_;
};

// Pulls records until the buffer is full or the source ends.
int32_t Sorter::fill(Buffer* b, bool* more) {
  const int64_t limit = r_->memory_limit > 0 ? r_->memory_limit : kDefaultMemory;
  // At least two records are held even if they exceed the limit. The limit covers record bytes and
  // not the pointer arrays used for sorting.
  const size_t capacity = std::max<size_t>(2, static_cast<size_t>(limit) / length_);
  b->records = 0;
  *more = true;
  try {
    b->bytes.resize(capacity * length_);
  } catch (const std::bad_alloc&) {
    return sortst::out_of_memory;
  }
  while (b->records < capacity) {
    const int32_t s = r_->get(r_, b->bytes.data() + b->records * length_);
    // The records already read stay in the buffer and count as valid. If the buffer fills exactly
    // as the source runs dry, more stays true and the next call returns zero records.
    if (s == sortst::end) {
      *more = false;
      return 0;
    }
    if (s != 0) return s;
    ++b->records;
  }
  return 0;
}

// Sorts pointers instead of moving records, so the order is valid only until the buffer is
// refilled.
void Sorter::sort_buffer(Buffer* b, std::vector<const uint8_t*>* order) const {
  order->resize(b->records);
  for (size_t i = 0; i < b->records; ++i) (*order)[i] = b->bytes.data() + i * length_;
  std::stable_sort(order->begin(), order->end(), [this](const uint8_t* x, const uint8_t* y) { return less(x, y); });
}

int32_t Sorter::put_in_memory(const Buffer& b) {
  std::vector<const uint8_t*> order;
  sort_buffer(const_cast<Buffer*>(&b), &order);
  for (const uint8_t* record : order)
    if (const int32_t s = r_->put(r_, record); s != 0) return s;
  return 0;
}

int32_t Sorter::spill(const Buffer& b) {
  std::vector<const uint8_t*> order;
  sort_buffer(const_cast<Buffer*>(&b), &order);
  auto file = std::make_unique<WorkFile>();
  if (failed(file->open())) return sortst::work_file;
  for (const uint8_t* record : order)
    if (failed(file->write(record, length_))) return sortst::work_file;
  // The run joins the list once it is completely written. The counter covers these initial runs,
  // not the files made by intermediate merges.
  runs_.push_back(std::move(file));
  ++r_->runs_written;
  return 0;
}

// Merges the runs in order, into a work file or (without one) to the caller's
// put. Equal keys come from the earlier run first, so the sort stays stable.
int32_t Sorter::merge(std::vector<std::unique_ptr<WorkFile>>& runs, WorkFile* into) {
  std::vector<std::vector<uint8_t>> heads(runs.size(), std::vector<uint8_t>(length_));
  // The comparison is reversed because a priority queue puts its greatest element on top, and here
  // the smallest key must come out first.
  auto later = [&](size_t a, size_t b) {
    const int c = std::memcmp(heads[a].data(), heads[b].data(), key_);
    return c != 0 ? c > 0 : a > b;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> queue(later);
  // Loads the next record of run k and queues it again; an exhausted run simply drops out. This
  // overwrites heads[k], so k must be off the queue and its record already delivered.
  auto advance = [&](size_t k) -> int32_t {
    const Status s = runs[k]->read(heads[k].data(), length_);
    if (s == workst::end_of_file) return 0;
    if (failed(s)) return sortst::work_file;
    queue.push(k);
    return 0;
  };
  for (size_t k = 0; k < runs.size(); ++k) {
    // Writing left each file positioned at its end, so it has to be rewound before reading.
    if (failed(runs[k]->rewind())) return sortst::work_file;
    if (const int32_t s = advance(k); s != 0) return s;
  }
  while (!queue.empty()) {
    const size_t k = queue.top();
    queue.pop();
    if (into) {
      if (failed(into->write(heads[k].data(), length_))) return sortst::work_file;
    } else if (const int32_t s = r_->put(r_, heads[k].data()); s != 0) {
      return s;
    }
    if (const int32_t s = advance(k); s != 0) return s;
  }
  return 0;
}

int32_t Sorter::run() {
  Buffer b;
  bool more = true;
  int32_t s = fill(&b, &more);
  if (s != 0) return s;
  // Everything fitted in one buffer, so no work file is needed.
  if (!more) return put_in_memory(b);
  while (s == 0) {
    s = spill(b);
    if (s != 0 || !more) break;
    s = fill(&b, &more);
    // Avoids spilling an empty run when the previous buffer took the last record.
    if (s == 0 && b.records == 0) break;
  }
  if (s != 0) return s;
  b.bytes = {};
  // Merge groups of runs until one merge can take them all.
  while (runs_.size() > kFanIn) {
    std::vector<std::unique_ptr<WorkFile>> merged;
    // Groups are consecutive, which keeps the merged files in input order and the sort stable.
    // With 100 runs the groups hold 32, 32, 32 and 4, leaving 4 files for the final merge.
    for (size_t first = 0; first < runs_.size() && s == 0; first += kFanIn) {
      std::vector<std::unique_ptr<WorkFile>> group;
      // Ownership moves into the group, so the source files are released as soon as their merge is
      // over.
      for (size_t k = first; k < std::min(runs_.size(), first + kFanIn); ++k) group.push_back(std::move(runs_[k]));
      auto file = std::make_unique<WorkFile>();
      if (failed(file->open())) return sortst::work_file;
      s = merge(group, file.get());
      merged.push_back(std::move(file));
    }
    if (s != 0) return s;
    runs_ = std::move(merged);
  }
  return merge(runs_, nullptr);
}
}  // namespace

int32_t zsort(SortRequest* request) {
  if (!request) return sortst::bad_request;
  // The start hook runs before the request is checked, so it may still fill in the callbacks and
  // lengths.
  int32_t s = request->start ? request->start(request) : 0;
  request->runs_written = 0;
  if (s == 0 && (!request->get || !request->put || request->record_length <= 0 || request->key_length < 0 ||
                 request->key_length > request->record_length))
    s = sortst::bad_request;
  if (s == 0) {
    // Catching the exception here lets the finish hook run after an allocation failure too.
    try {
      s = Sorter(request).run();
    } catch (const std::bad_alloc&) {
      s = sortst::out_of_memory;
    }
  }
  // Finish runs for any non-null request, even if start failed. Its status is reported only when
  // nothing failed earlier.
  const int32_t finished = request->finish ? request->finish(request) : 0;
  return s != 0 ? s : finished;
}

void zsort_double_key(double value, uint8_t key[8]) {
  constexpr uint64_t kSign = uint64_t{1} << 63;
  // Negative zero is replaced by positive zero so that the two compare equal as keys.
  uint64_t bits = std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
  // Negative numbers (and the missing values, whose sign bit is set) reverse
  // their order when every bit flips; the others only move above them.
  bits = (bits & kSign) ? ~bits : bits | kSign;
  // The most significant byte goes first so that memcmp follows numeric order. The leading bytes
  // are 0x40 for -1, 0x80 for 0 and 0xBF for 1.
  for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
}

double zsort_double(const uint8_t key[8]) {
  constexpr uint64_t kSign = uint64_t{1} << 63;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | key[i];
  // Reverses zsort_double_key: a set top bit marks a non-negative value and is cleared, otherwise
  // all bits flip back. Negative zero returns as positive zero.
  bits = (bits & kSign) ? bits & ~kSign : ~bits;
  return std::bit_cast<double>(bits);
}

// Flipping each byte reverses the memcmp order of equally long keys, giving a descending sort: 1
// and 2 become 0xFE and 0xFD. A second call restores the key.
void zsort_complement(uint8_t* key, int32_t length) {
  for (int32_t i = 0; i < length; ++i) key[i] = static_cast<uint8_t>(~key[i]);
}
