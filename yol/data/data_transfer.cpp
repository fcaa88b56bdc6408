// The transfer protocol of YOL.DATA: readers register with `init_transfer`,
// receive buffered rows through their callback with the six items of
// data_records.h, may be suspended and resumed, and end with `term_transfer`.
// A delivery pass offers every reader the rows from its next row on, buffer by
// buffer, and, at the end of the data or a group, calls every reader that got
// nothing in the pass once with the final code.
#include <algorithm>
#include <climits>

#include "host/core/assert.h"
#include "host/core/conditions.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/selectors.h"
#include "yol/core/tracing.h"
#include "yol/data/data_best.h"
#include "yol/data/data_object.h"

namespace {
// Records of ended transfers are used again before the pool is asked for a new one. Null comes
// back only when the pool has no memory, and init_body turns that into a status.
TransferRecord* new_record(Object* self, DataData* d) {
  TransferRecord* t = d->free_transfers;
  if (t) {
    // The list head has to move on before the reset below, which clears the link to the next free
    // record.
    d->free_transfers = t->next;
    *t = TransferRecord{};
    return t;
  }
  return static_cast<TransferRecord*>(pool_alloc(self->pool, sizeof(TransferRecord)));
}

// Finds the record by comparing pointers along the list, so a pointer that is not a registered
// transfer is never followed. The record's own next link is left as it was.
bool unlink_reader(DataData* d, TransferRecord* t) {
  TransferRecord* before = nullptr;
  TransferRecord* r = d->first_reader;
  while (r && r != t) before = r, r = r->next;
  if (!r) return false;
  (before ? before->next : d->first_reader) = t->next;
  // When the tail is removed, its predecessor becomes the tail, or null for a list that is now
  // empty; init_body appends through this pointer.
  if (d->last_reader == t) d->last_reader = before;
  return true;
}

// Item 0 takes the new transfer back to the caller, item 1 is the reader object and item 2 its
// callback code; the items after them are optional. All are checked before a record is taken, so a
// refused call leaves the reader list unchanged.
Status init_body(Object* self, DataData* d, int32_t count, AttributeItem* items) {
  if (count < 3) return st::bad_item;
  AttributeItem* reader_items = nullptr;
  int16_t reader_count = 0;
  int32_t keep = 0;
  for (int32_t i = 3; i < count; ++i) {
    if (items[i].id == attr::reader_items) {
      reader_items = items[i].p.items;
      reader_count = static_cast<int16_t>(items[i].v.counted.len);
    } else if (items[i].id == attr::keep_rows) {
      keep = data_item_int(items[i]);
    } else {
      return st::bad_item;
    }
  }
  TransferRecord* t = new_record(self, d);
  if (!t) return datastatus::no_memory;
  obj_ref_link(&t->reader, items[1].v.obj);
  t->callback = data_item_int(items[2]);
  t->reader_items = reader_items;
  t->reader_item_count = reader_count;
  t->keep_rows = keep;
  // Rows count from 1. With 40 rows stored, a new reader starts at row 1 if the object delivers
  // from the first row, otherwise at row 41, the next one to be stored.
  t->next_row = d->from_first_row ? 1 : d->rows_stored + 1;
  (d->last_reader ? d->last_reader->next : d->first_reader) = t;
  d->last_reader = t;
  if (keep) d->keep_all_rows = 1;
  items[0] = item_ptr(attr::transfer, t);
  return 0;
}

bool receives(const TransferRecord* t) { return !t->suspended; }

// The smallest next row of the readers that receive rows; rows released with
// a reused buffer cannot be offered again, so a reader behind them moves on.
int32_t smallest_next_row(DataData* d) {
  int32_t n = INT_MAX;
  for (TransferRecord* t = d->first_reader; t; t = t->next) {
    if (!receives(t)) continue;
    t->next_row = std::max(t->next_row, d->rows_released + 1);
    n = std::min(n, t->next_row);
  }
  // Stays INT_MAX when there is no receiving reader, which ends the loop in offer_buffers.
  return n;
}

BufferNode* buffer_of_row(const DataData* d, int32_t n) {
  // Counts whole buffers, less those already released. With 100 rows per buffer and 200 rows
  // released, row 250 gives 2 - 2 = 0, the first node, and row 301 gives 3 - 2 = 1, the second.
  int32_t index = (n - 1) / d->rows_per_buffer - d->rows_released / d->rows_per_buffer;
  BufferNode* node = d->first_buffer;
  while (node && index-- > 0) node = node->next;
  return node;
}

Status call_reader(Object* reader, int32_t callback, DeliveryBlock* block) {
  // Callback codes 1 to 4 go through the fixed call of the reader's class; any other code is sent
  // as a selector. Both ways pass the same six items.
  if (callback >= 1 && callback <= 4) return call_fixed(reader, reader->cls, callback, 6, block->items);
  return send(reader, callback, std::span(block->items, 6));
}

void fill_block(DeliveryBlock* b, const TransferRecord* t, uint8_t* first, int32_t rows, int32_t code) {
  b->items[0] = item_ptr(attr::positional, first);
  b->items[1] = item_i32(attr::positional, rows);
  b->items[2] = item_i32(attr::positional, code);
  // Items 3 and 4 are the reader's answer. Their defaults, -1 and advance, mean that a reader
  // which leaves them alone has consumed everything offered. The block is shared by all readers,
  // so it must be filled anew before each call.
  b->items[3] = item_i32(attr::positional, -1);
  b->items[4] = item_i32(attr::positional, disposition::advance);
  b->items[5] = item_list(attr::positional, t->reader_items, static_cast<uint16_t>(t->reader_item_count));
}

void apply_answer(TransferRecord* t, const DeliveryBlock* b, int32_t offered) {
  int32_t consumed = b->items[3].v.i32;
  // A negative count or one above the offer counts as the whole offer, so next_row cannot pass the
  // rows that were shown.
  consumed = consumed < 0 || consumed > offered ? offered : consumed;
  switch (b->items[4].v.i32) {
    case disposition::advance: t->next_row += consumed; break;
    // Goes back to the row after the mark, whatever the consumed count. If a reader at row 11
    // answered advance_mark with 4 rows, its next row is 15 and its mark 14; a later rewind
    // returns it to row 15.
    case disposition::rewind: t->next_row = t->mark + 1; break;
    case disposition::advance_mark:
      t->next_row += consumed;
      t->mark = t->next_row - 1;
      break;
    default: break;
  }
}

Status failed_reader(Status s) {
  const bool memory = status_is(s, datastatus::no_memory) || status_is(s, st::out_of_memory);
  xyesxc(memory ? stepcond::out_of_memory : stepcond::failure);
  return s;
}

// One round over a buffer: every receiving reader whose next row lies in it is
// offered its rows. *taken: some reader took a row; *moved: some reader's next
// row went forward (a rewind is no progress, so a round cannot repeat forever).
Status offer_round(DataData* d, BufferNode* node, int32_t first, int32_t last, int32_t mode,
                   bool* taken, bool* moved) {
  DeliveryBlock* b = d->delivery;
  TransferRecord* t = d->first_reader;
  while (t) {
    TransferRecord* next = t->next;
    if (receives(t) && t->next_row >= first && t->next_row <= last) {
      const int32_t offered = last - t->next_row + 1;
      const int32_t before = t->next_row;
      // Only an offer that reaches the last stored row carries the pass's code; earlier buffers
      // say that more rows follow.
      const int32_t code = last == d->rows_stored ? mode : finalcode::more;
      if (!t->reader.object) {
        // A record without a reader object passes over the buffer as if it had read it, so it does
        // not hold back the smallest next row.
        t->next_row = last + 1;
      } else {
        uint8_t* at = node->rows + int64_t{(t->next_row - 1) % d->rows_per_buffer} * d->row_length;
        fill_block(b, t, at, offered, code);
        d->reader_ended = 0;
        Status s = call_reader(t->reader.object, t->callback, b);
        if (failed(s)) return failed_reader(s);
        // The callback ended a transfer, so the list has changed and both t and the saved next may
        // be on the free list. The answer is dropped and the round starts again at the head;
        // readers already past this buffer are skipped by the row test.
        if (d->reader_ended) {
          *taken = true;
          t = d->first_reader;
          continue;
        }
        t->called = 1;
        apply_answer(t, b, offered);
      }
      *taken = *taken || t->next_row > before;
      *moved = *moved || t->next_row > before;
    }
    t = next;
  }
  return 0;
}

Status offer_buffers(DataData* d, int32_t mode) {
  if (d->rows_per_buffer <= 0) return 0;
  for (int32_t n = smallest_next_row(d); n <= d->rows_stored; n = smallest_next_row(d)) {
    BufferNode* node = buffer_of_row(d, n);
    // Rows from rows_released + 1 to rows_stored always lie in the buffer list.
    YOL_ASSERT(node != nullptr);
    if (!node) return 0;
    // With 100 rows per buffer, row 250 gives first = 201 and last = 300, or less if fewer rows
    // are stored.
    const int32_t first = (n - 1) / d->rows_per_buffer * d->rows_per_buffer + 1;
    const int32_t last = std::min(d->rows_stored, first + d->rows_per_buffer - 1);
    bool taken = false, moved = true;
    // A reader that took 3 of 10 rows is offered the other 7 in the next round, until a round
    // moves no one forward.
    while (moved) {
      moved = false;
      if (Status s = offer_round(d, node, first, last, mode, &taken, &moved); failed(s)) return s;
    }
    // Nobody took a row, so the pass stops here rather than offer the same buffer endlessly; the
    // readers keep their place for a later pass.
    if (!taken) return 0;
  }
  return 0;
}

Status final_calls(DataData* d, int32_t mode) {
  DeliveryBlock* b = d->delivery;
  for (TransferRecord* t = d->first_reader; t;) {
    TransferRecord* next = t->next;
    if (receives(t) && !t->called && t->reader.object) {
      // Set before the call, so that starting again from the head after a reader has ended does
      // not call this one twice.
      t->called = 1;
      fill_block(b, t, nullptr, 0, mode);
      d->reader_ended = 0;
      Status s = call_reader(t->reader.object, t->callback, b);
      if (failed(s)) return failed_reader(s);
      if (d->reader_ended) next = d->first_reader;
    }
    t = next;
  }
  return 0;
}
}  // namespace

Status data_deliver(Object* self, int32_t mode) {
  DataData* d = data_of_table(self);
  if (!d->delivery) return datastatus::no_memory;
  if (d->best_formats && d->column_count > 0) {
    if (Status s = data_best_step(self, mode); failed(s)) return s;
    if (mode == finalcode::more && !d->spill_store)
      if (Status s = data_spill_start(self); failed(s)) return s;
  }
  // The flag covers one pass only: final_calls uses it to find the readers that offer_round did
  // not call.
  for (TransferRecord* t = d->first_reader; t; t = t->next) t->called = 0;
  if (Status s = offer_buffers(d, mode); failed(s)) return s;
  return mode == finalcode::more ? 0 : final_calls(d, mode);
}

// Drops the references to the reader objects and empties the list; the records are not put on the
// free list.
void data_unlink_readers(DataData* d) {
  for (TransferRecord* t = d->first_reader; t; t = t->next) obj_ref_unlink(&t->reader);
  d->first_reader = d->last_reader = nullptr;
}

Status data_init_transfer(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  return init_body(self, d, count, items);
}

Status data_term_transfer(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  auto* t = count > 0 ? static_cast<TransferRecord*>(items[0].v.ptr) : nullptr;
  const bool known = t && unlink_reader(d, t);
  if (known) {
    obj_ref_unlink(&t->reader);
    // Tells a delivery pass that may be running around this call that its list pointers are no
    // longer valid.
    d->reader_ended = 1;
    t->next = d->free_transfers;
    d->free_transfers = t;
  }
  // A terminated object that is not kept deletes itself once its last reader is gone, and the
  // status of that delete is the answer.
  if (d->progress == progress::terminated && !d->first_reader && !d->keep) {
    trace.exit();  // the object is gone after its delete
    return send(self, sel::delete_);
  }
  return known ? 0 : datastatus::unknown_transfer;
}

// Serves two selectors: suspend sets the flag, any other clears it. A suspended reader gets
// neither rows nor the final call but keeps its next row. Resuming delivers nothing by itself; the
// reader joins in at the next pass. An unknown transfer is ignored.
Status data_change_transfer(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  auto* wanted = count > 0 ? static_cast<TransferRecord*>(items[0].v.ptr) : nullptr;
  for (TransferRecord* t = d->first_reader; t; t = t->next)
    if (t == wanted) t->suspended = selector == sel::suspend ? 1 : 0;
  return Status{0};
}
