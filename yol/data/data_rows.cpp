// The rows of YOL.DATA: `put` assembles rows from the columns' value sources
// into the current row buffer and hands each full buffer to the readers;
// `flushit` hands over what is buffered; `term` ends the data or a group.
//
// Memory stays at one buffer on a long output: a buffer whose rows every
// reader has taken is reused, and the text copies its rows held are released
// first. A buffer still holding rows a reader has not taken is kept and the
// rows go on in the next buffer; those rows reach the reader in the next round.
#include <algorithm>
#include <cstring>

#include "host/core/assert.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/selectors.h"
#include "yol/core/tracing.h"
#include "yol/data/data_best.h"
#include "yol/data/data_object.h"
#include "yol/data/dsuper_methods.h"

namespace {
// What the items of `put` ask for.
struct PutRequest {
  int32_t stride = 8;
  const uint8_t* record = nullptr;
  int32_t rows = 1;
  bool stored = false;  // 2640: values of a stored table
};

Status read_put_items(int32_t count, const AttributeItem* items, PutRequest* r) {
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    switch (it.id) {
      case attr::stride: r->stride = data_item_int(it); break;
      case attr::source: r->record = static_cast<const uint8_t*>(it.v.ptr); break;
      case attr::row_count: r->rows = data_item_int(it); break;
      case attr::stored_values: r->stored = data_item_int(it) != 0; break;
      default: return st::bad_item;
    }
  }
  return 0;
}

// The address of the column's current element for row r of this put.
const uint8_t* element(const ColumnRecord* c, const PutRequest& p, int32_t r) {
  const uint8_t* base = nullptr;
  switch (c->source_kind) {
    case colsource::address: base = static_cast<const uint8_t*>(c->source) + c->source_position; break;
    case colsource::indirect: {
      const uint8_t* slot = static_cast<const uint8_t*>(c->source) + c->source_position;
      std::memcpy(&base, slot, sizeof base);
      break;
    }
    case colsource::counter: return static_cast<const uint8_t*>(c->source);
    default: {
      if (!p.record) return nullptr;
      const int64_t index = c->cycle > 0 ? (r / c->repeat) % c->cycle : r;
      base = p.record + index * p.stride;
      break;
    }
  }
  if (!base) return nullptr;
  if (c->offset_kind == coloffset::value) base += c->offset.value;
  if (c->offset_kind == coloffset::pointer && c->offset.pointer) base += *c->offset.pointer;
  return base;
}

void store_length(uint8_t* value, int32_t length) { std::memcpy(value - 4, &length, 4); }

// A text value: copied into the fixed field, or into a copy of its own.
Status put_text(Object* self, const ColumnRecord* c, uint8_t* value, const char* text, int32_t length,
                bool stored) {
  if (c->width > 0) {
    const int32_t n = std::min(length, c->width);
    if (n > 0) std::memcpy(value, text, static_cast<size_t>(n));
    if (n < c->width) std::memset(value + std::max(n, 0), ' ', static_cast<size_t>(c->width - std::max(n, 0)));
    store_length(value, std::max(n, 0));
    return 0;
  }
  if (stored) return 0;
  char* copy = nullptr;
  if (length > 0) {
    copy = static_cast<char*>(pool_alloc(self->pool, length));
    if (!copy) return datastatus::no_memory;
    std::memcpy(copy, text, static_cast<size_t>(length));
  }
  std::memcpy(value, &copy, sizeof copy);
  store_length(value, std::max(length, 0));
  return 0;
}

// A fixed field of width bytes copied as it is, every byte kept: the value's
// length without its trailing blanks.
int32_t copy_field(uint8_t* value, const uint8_t* at, int32_t width) {
  std::memcpy(value, at, static_cast<size_t>(width));
  int32_t n = width;
  while (n > 0 && value[n - 1] == ' ') --n;
  return n;
}

int32_t bounded_length(const char* text, int32_t width) {
  if (!text) return 0;
  return static_cast<int32_t>(width > 0 ? strnlen(text, static_cast<size_t>(width)) : std::strlen(text));
}

Status copy_value(Object* self, const ColumnRecord* c, uint8_t* row, const uint8_t* at, bool stored) {
  uint8_t* value = column_value(row, c);
  if (!at) return 0;
  switch (c->given_type) {
    case coltype::byte: *value = *at; return 0;
    case coltype::i16: std::memcpy(value, at, 2); return 0;
    case coltype::i32: std::memcpy(value, at, 4); return 0;
    case coltype::i64:
    case coltype::handle: std::memcpy(value, at, 8); return 0;
    case coltype::number:
      if (c->width == 8) std::memcpy(value, at, 8);  // the usual width, copied inline
      else std::memcpy(value, at, static_cast<size_t>(c->width));
      return 0;
    default: break;
  }
  if (c->given_type == coltype::text && c->fixed_buffer) {
    if (c->width == 0) return datastatus::fixed_text_width;
    store_length(value, copy_field(value, at, c->width));
    return 0;
  }
  if (c->given_type == coltype::counted && !stored) {
    uint16_t length = 0;
    const char* text = nullptr;
    std::memcpy(&length, at + 2, 2);
    std::memcpy(&text, at + 8, sizeof text);
    return put_text(self, c, value, text, text ? length : 0, false);
  }
  const char* text = reinterpret_cast<const char*>(at);
  return put_text(self, c, value, text, bounded_length(text, c->width), stored);
}

void count_up(ColumnRecord* c) {
  switch (c->given_type) {
    case coltype::i16: ++*static_cast<int16_t*>(c->source); break;
    case coltype::i32: ++*static_cast<int32_t*>(c->source); break;
    case coltype::i64: ++*static_cast<int64_t*>(c->source); break;
    case coltype::number: *static_cast<double*>(c->source) += 1.0; break;
    default: break;
  }
}

// Moves a column's source to the element of the next row.
void step(ColumnRecord* c, int32_t r) {
  if (c->source_kind == colsource::counter) return count_up(c);
  if (c->source_kind != colsource::address && c->source_kind != colsource::indirect) return;
  if (c->repeat_counter < c->repeat) {
    ++c->repeat_counter;
    return;
  }
  c->repeat_counter = 1;
  const bool wrap = c->cycle > 0 && (r / c->repeat) % c->cycle == c->cycle - 1;
  c->source_position = wrap ? 0 : c->source_position + c->stride;
}

// A zero-terminated text into a fixed field of width bytes, blank-padded: the
// bytes copied.
int32_t copy_short_text(uint8_t* value, const uint8_t* text, int32_t width) {
  const auto n = static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(text), static_cast<size_t>(width)));
  std::memcpy(value, text, static_cast<size_t>(n));
  if (n < width) std::memset(value + n, ' ', static_cast<size_t>(width - n));
  return n;
}

namespace putop {
constexpr int32_t general = 0;
constexpr int32_t copy4 = 1;      // int32
constexpr int32_t copy8 = 2;      // int64, string handle, double of 8
constexpr int32_t text_fixed = 3; // a zero-terminated text into a fixed field
constexpr int32_t text_field = 4; // a fixed field taken whole
}  // namespace putop

int32_t put_op(const ColumnRecord* c) {
  const bool moving = c->source_kind == colsource::address && c->offset_kind == coloffset::none &&
                      c->repeat == 1 && c->cycle == 0;
  if (!moving) return putop::general;
  switch (c->given_type) {
    case coltype::i32: return putop::copy4;
    case coltype::i64:
    case coltype::handle: return putop::copy8;
    case coltype::number: return c->width == 8 ? putop::copy8 : putop::general;
    case coltype::text:
      if (c->width == 0) return putop::general;
      return c->fixed_buffer ? putop::text_field : putop::text_fixed;
    case coltype::zero_text: return c->width == 0 ? putop::general : putop::text_fixed;
    default: return putop::general;
  }
}

Status prepare_steps(Object* self, DataData* d) {
  if (d->put_step_count >= 0) return 0;
  for (int32_t i = 0; d->put_steps && i < d->put_step_count_built; ++i)
    if (d->put_steps[i].op != putop::general) d->put_steps[i].column->source_position = d->put_steps[i].position;
  pool_free(self->pool, d->put_steps);
  d->put_steps = nullptr;
  if (d->column_count > 0) {
    d->put_steps = static_cast<PutStep*>(pool_alloc(self->pool, int64_t{d->column_count} * sizeof(PutStep)));
    if (!d->put_steps) return datastatus::no_memory;
  }
  int32_t n = 0;
  for (ColumnRecord* c = d->first_column; c && n < d->column_count; c = c->next)
    d->put_steps[n++] = {c,        static_cast<const uint8_t*>(c->source), put_op(c), c->row_offset, c->stride,
                         c->width, c->source_position,                     c->continue_flag};
  d->put_step_count = d->put_step_count_built = n;
  d->put_general_steps = 0;
  for (int32_t i = 0; i < n; ++i) d->put_general_steps += d->put_steps[i].op == putop::general ? 1 : 0;
  return 0;
}

Status put_row(Object* self, DataData* d, const PutRequest& p, int32_t r) {
  // A full buffer is always handed on before the next row is put.
  YOL_ASSERT(d->row_length == 0 || d->rows_in_buffer < d->rows_per_buffer);
  YOL_ASSERT(d->put_step_count == d->column_count);
  uint8_t* row = d->current_buffer->rows + int64_t{d->rows_in_buffer} * d->row_length;
  PutStep* end = d->put_steps + d->put_step_count;
  for (PutStep* k = d->put_steps; k != end; ++k) {
    // A fast column starts each put at its first element unless it continues.
    const int32_t position = r == 0 && !k->continues ? 0 : k->position;
    const uint8_t* at = k->source + position;
    uint8_t* value = row + k->row_offset;
    switch (k->op) {
      case putop::copy4: std::memcpy(value, at, 4); break;
      case putop::copy8: std::memcpy(value, at, 8); break;
      case putop::text_fixed: store_length(value, copy_short_text(value, at, k->width)); break;
      case putop::text_field: store_length(value, copy_field(value, at, k->width)); break;
      default: {
        ColumnRecord* c = k->column;
        Status s = copy_value(self, c, row, element(c, p, r), p.stored);
        if (failed(s)) return s;
        step(c, r);
        continue;
      }
    }
    k->position = position + k->stride;
  }
  ++d->rows_stored;
  ++d->rows_in_buffer;
  return 0;
}

// True when some reader that receives rows has not taken every row stored.
bool rows_outstanding(const DataData* d) {
  for (const TransferRecord* t = d->first_reader; t; t = t->next)
    if (!t->suspended && t->reader.object && t->next_row <= d->rows_stored) return true;
  return false;
}

// Every buffer from the first up to the current one starts empty again.
void reuse_buffers(Object* self, DataData* d) {
  for (BufferNode* n = d->first_buffer; n; n = n->next) {
    data_release_texts(self, n);
    if (n == d->current_buffer) break;
  }
  d->current_buffer = d->first_buffer;
  d->rows_released = d->rows_stored;
}

Status next_buffer(Object* self, DataData* d) {
  if (!d->current_buffer->next) {
    auto* node = static_cast<BufferNode*>(pool_alloc(self->pool, sizeof(BufferNode)));
    if (!node) return datastatus::no_memory;
    node->rows = static_cast<uint8_t*>(pool_alloc(self->pool, std::max(d->buffer_size, 8)));
    if (!node->rows) {
      pool_free(self->pool, node);
      return datastatus::no_memory;
    }
    d->current_buffer->next = node;
  }
  d->current_buffer = d->current_buffer->next;
  return 0;
}

// After a full buffer was offered: reuse the buffers, or go on in the next one
// while rows must stay.
Status advance_buffer(Object* self, DataData* d) {
  d->rows_in_buffer = 0;
  if (d->keep_all_rows || d->from_first_row || rows_outstanding(d)) return next_buffer(self, d);
  reuse_buffers(self, d);
  return 0;
}

Status put_body(Object* self, DataData* d, int32_t count, AttributeItem* items) {
  if (d->progress != progress::initialised && d->progress != progress::receiving)
    return data_wrong_state(sel::put);
  d->progress = progress::receiving;
  if (!d->current_buffer) return datastatus::no_memory;
  PutRequest p;
  if (Status s = read_put_items(count, items, &p); failed(s)) return s;
  if (Status s = prepare_steps(self, d); failed(s)) return s;
  for (const PutStep* k = d->put_steps; d->put_general_steps && k != d->put_steps + d->put_step_count; ++k)
    if (k->op == putop::general && !k->column->continue_flag)
      k->column->source_position = 0, k->column->repeat_counter = 1;
  Status result = 0;
  for (int32_t r = 0; r < p.rows; ++r) {
    if (Status s = put_row(self, d, p, r); failed(s)) return s;
    if (d->rows_in_buffer < d->rows_per_buffer && !d->every_row) continue;
    result = data_deliver(self, finalcode::more);
    // A full buffer moves on even when a reader failed: rows it did not take
    // stay in the kept buffer for the next round.
    if (Status s = advance_buffer(self, d); failed(s)) return s;
    if (failed(result)) return result;
  }
  return result;
}

// The rows of a group are numbered from 1 again; readers that stay start at
// the first row of the next group.
void reset_group(Object* self, DataData* d) {
  reuse_buffers(self, d);
  d->rows_in_buffer = 0;
  d->rows_stored = 0;
  d->rows_released = 0;
  for (TransferRecord* t = d->first_reader; t; t = t->next) t->next_row = 1, t->mark = 0;
  for (ColumnRecord* c = d->first_column; c; c = c->next) {
    if (!c->best_method) continue;
    c->decimals = c->declared_decimals;
    c->format_width = c->declared_width;
    c->best_state = nullptr;
  }
}

struct TermRequest {
  bool group = false, group_second = false, end_only = false;
};

// The end of the data; *drop tells the caller the object is to go now (no
// reader holds it and it is not kept).
Status term_body(Object* self, DataData* d, int32_t count, AttributeItem* items, bool* drop) {
  if (d->progress == progress::created) return data_wrong_state(sel::term);
  TermRequest t;
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::delete_on_term) d->keep = data_item_int(it) == 0 ? 1 : 0;
    if (it.id == attr::group_end) t.group = data_item_int(it) != 0;
    if (it.id == attr::group_end_second) t.group_second = data_item_int(it) != 0;
    if (it.id == attr::end_only) t.end_only = data_item_int(it) != 0;
  }
  if (t.group || t.group_second) {
    const int32_t mode = t.end_only ? finalcode::end_only : t.group ? finalcode::group : finalcode::group_second;
    Status s = data_deliver(self, mode);
    if (!failed(s) && !t.end_only) s = data_spill_replay(self);
    reset_group(self, d);
    return s;
  }
  if (t.end_only) return data_deliver(self, finalcode::end_only);
  Status s = data_deliver(self, finalcode::end);
  if (!failed(s)) s = data_spill_replay(self);
  d->progress = progress::terminated;
  if (!failed(s) && d->keep_store) {
    const auto store = static_cast<IsHandle>(d->keep_store);
    d->keep_store = 0;  // kept once, whatever later terms ask
    s = dsuper_keep_in(self, store);
  }
  if (failed(s)) return s;
  *drop = !d->keep && !d->first_reader;
  return s;
}
}  // namespace

void data_release_texts(Object* self, BufferNode* node) {
  DataData* d = data_of_table(self);
  if (!d->has_varying || !node) return;
  for (int32_t r = 0; r < d->rows_per_buffer; ++r) {
    uint8_t* row = node->rows + int64_t{r} * d->row_length;
    for (ColumnRecord* c = d->first_column; c; c = c->next) {
      if (!column_is_varying(c)) continue;
      void* copy = nullptr;
      std::memcpy(&copy, column_value(row, c), sizeof copy);
      if (copy) pool_free(self->pool, copy);
      std::memset(column_value(row, c), 0, sizeof copy);
    }
  }
}

// The hot path: the trace switch is tested once per call.
Status data_put(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  DataData* d = data_of_table(self);
  if (!data_tracing(d)) return put_body(self, d, count, items);
  TraceGuard trace(self, context, selector);
  return put_body(self, d, count, items);
}

Status data_flushit(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  if (d->progress == progress::created) return data_wrong_state(selector);
  if (!d->current_buffer) return datastatus::no_memory;
  return data_deliver(self, finalcode::more);
}

Status data_term(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  bool drop = false;
  const Status s = term_body(self, d, count, items, &drop);
  if (!drop) return s;
  trace.exit();  // the object is gone after its delete
  return send(self, sel::delete_);
}
