// YOL.DATA: the table data object. A producer declares columns (data_columns.cpp),
// fixes the row layout with `odo_init` (here), puts rows (data_rows.cpp) and
// readers receive them in batches through the transfer protocol
// (data_transfer.cpp). This file holds the set-up, `new`, `delete` and
// `odo_init`. Everything the object allocates lives in its pool.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/services/print.h"
#include "host/core/tasks.h"
#include "yol/core/setups.h"
#include "yol/core/tracing.h"
#include "yol/data/data_best.h"
#include "yol/data/data_object.h"
#include "yol/data/data_persist.h"
#include "yol/include/string_services.h"

namespace {
constexpr int32_t kMaxBufferBytes = 16384;
constexpr int32_t kMaxLineRows = 200;

// Makes the object through the parent's new, in the caller's pool when an item names one and
// otherwise in a pool of its own. Item 0 is the answer slot, so options are sought from item 1 and
// an empty list is refused.
Status data_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  if (count < 1) return st::bad_item;
  bool pooled = false;
  uint64_t keep_store = 0;  // 312: the item store the object keeps its description in
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::pool && items[i].v.ptr) pooled = true;
    if (items[i].id == attr::data_store) keep_store = static_cast<uint64_t>(items[i].v.i64);
    if (items[i].id == attr::task_context) items[i].id = 0;
  }
  items[0] = item_obj_out(items[0].id);
  Status s = pooled ? call_fixed(self, context->parent, sel::new_, count, items)
                    : data_new_in_own_pool(self, context, count, items);
  Object* obj = items[0].v.obj;
  if (failed(s) || !obj) return failed(s) ? s : datastatus::no_memory;
  DataData* d = data_of_table(obj);
  // -1 means not set. Zero would count as a choice, as odo_init tests both fields with >= 0.
  d->rows_per_buffer = -1;
  d->buffer_size = -1;
  d->pool_owned_scalars = 1;
  d->put_step_count = -1;
  d->own_pool = pooled ? 0 : 1;
  d->keep_store = keep_store;
  { TraceGuard trace(obj, context, selector); }  // a new object is traced once it exists
  return s;
}

// Clears each pointer and flag after deletion, because a delete with keep_pool leaves the object
// standing and a later delete walks the same columns again.
void release_column_scalars(DataData* d) {
  for (ColumnRecord* c = d->first_column; c; c = c->next) {
    if (c->scalars) host_delete(c->scalars);
    c->scalars = nullptr;
    c->has_scalars = 0;
  }
}

// Readers' references leave the readers' chains, the column scalars are
// deleted, then the parent levels run; the object's own pool goes last.
Status data_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  DataData* d = data_of_table(self);
  {
    TraceGuard trace(self, context, selector);
    xobdepd(self);
    data_spill_release(self);
    data_unlink_readers(d);
    release_column_scalars(d);
  }
  // With keep_pool as the first item, the object has let go of its readers and scalars but stays
  // in place: neither the parent's delete nor the pool's runs.
  if (count > 0 && items[0].id == attr::keep_pool) return 0;
  // Pool and flag are copied now, since the object must not be read once the parent's delete has
  // run.
  Pool* pool = self->pool;
  const bool drop = d->own_pool != 0;
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (drop) xmpoold(pool);
  return s;
}

// For values from 0 and positive units: 13 with unit 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
int32_t round_up(int32_t value, int32_t unit) { return (value + unit - 1) / unit * unit; }

// The buffer size in bytes before it is cut to whole rows.
int32_t wanted_buffer_size(const DataData* d) {
  const int32_t row = d->row_length;
  if (d->every_row) return row;
  const bool rows_set = d->rows_per_buffer >= 0, size_set = d->buffer_size >= 0;
  // Room for one row more than was set: 4 rows of 24 bytes give 5 * 24 = 120 bytes, and
  // first_buffer then stores 5 in rows_per_buffer.
  if (rows_set) return (d->rows_per_buffer + 1) * row;
  if (size_set) return std::max(d->buffer_size, row);
  // A row wider than the usual buffer still gets a buffer of one row.
  const int64_t lines = std::min(xpoutl(), kMaxLineRows);
  // With 200 lines, rows of 24 bytes give 4800 bytes; rows of 200 bytes would give 40000 and are
  // held to 16384. The product is taken in 64 bits so that it cannot overflow before the cap
  // applies.
  return static_cast<int32_t>(std::max<int64_t>(row, std::min<int64_t>(kMaxBufferBytes, lines * row)));
}

// The first buffer: halved while it cannot be had and still holds a row.
Status first_buffer(Object* self, DataData* d, int32_t size) {
  const int32_t row = d->row_length;
  auto* node = static_cast<BufferNode*>(pool_alloc(self->pool, sizeof(BufferNode)));
  if (!node) return datastatus::no_memory;
  for (;;) {
    node->rows = static_cast<uint8_t*>(pool_alloc(self->pool, std::max(size, 8)));
    if (node->rows) break;
    // Halves, then cuts to whole rows: with 200-byte rows 16200 becomes 8000, then 4000. From a
    // single row it gives 0, which ends the loop, as does a row length of 0.
    size = row ? size / 2 / row * row : 0;
    if (size < row || size == 0) {
      pool_free(self->pool, node);
      return datastatus::no_memory;
    }
  }
  d->first_buffer = d->current_buffer = node;
  d->buffer_size = size;
  d->rows_per_buffer = row ? size / row : 0;
  return 0;
}

Status data_odo_init_body(Object* self, ClassRecord* context, int32_t count, AttributeItem* items) {
  DataData* d = data_of_table(self);
  if (d->progress != progress::created) return data_wrong_state(sel::odo_init, "odo_init");
  // The producer may set the row count or the byte size but not both, since either one determines
  // the other.
  if (d->rows_per_buffer >= 0 && d->buffer_size >= 0) return datastatus::both_sizes;
  // Rounded before any size is derived from it, so that rows laid end to end start at multiples of
  // 8 within the buffer.
  d->row_length = round_up(d->row_length, 8);
  NameNode** names = &d->column_names;
  yoluniq(dsuper_manager(self), self->pool, names, nullptr, 0, 0, 0);
  d->column_names = nullptr;
  const int32_t wanted = wanted_buffer_size(d);
  // Cut down to whole rows: 16384 bytes and 200-byte rows give 81 * 200 = 16200. A row length of 0
  // gives 0 and avoids a division by zero.
  const int32_t size = d->row_length ? wanted / d->row_length * d->row_length : 0;
  if (Status s = first_buffer(self, d, size); failed(s)) return s;
  d->delivery = static_cast<DeliveryBlock*>(pool_alloc(self->pool, sizeof(DeliveryBlock)));
  if (!d->delivery) return datastatus::no_memory;
  // Moves on only after both allocations succeeded, and before the parent's odo_init runs; from
  // here a second call is refused.
  d->progress = progress::initialised;
  return wobmth(self, context->parent, sel::odo_init, count, items);
}

Status note_or_read(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
#define AT(field) field_offset<DataData>(&DataData::field)
// source_dataset has no field, hence the offset -1; the accessor data_source_dataset in the method
// table answers for it.
const AttributeDeclaration kAttributes[] = {
    {attr::column_count, AT(column_count), kRo, ty::i32, 0, 0, 0},
    {attr::first_column, AT(first_column), kRo, ty::v64, 0, 0, 0},
    {attr::every_row, AT(every_row), kRw, ty::i32, 0, 0, 0},
    {attr::rows_per_buffer, AT(rows_per_buffer), kRw, ty::i32, 0, 0, 0},
    {attr::buffer_size, AT(buffer_size), kRw, ty::i32, 0, 0, 0},
    {attr::row_length, AT(row_length), kRw, ty::i32, 0, 0, 0},
    {attr::from_first_row, AT(from_first_row), kRw, ty::i32, 0, 0, 0},
    {attr::best_formats, AT(best_formats), kRw, ty::i32, 0, 0, 0},
    {attr::data_store, AT(keep_store), kRw, ty::pointer, 0, 0, 0},
    {attr::source_dataset, -1, kRo, ty::i64, 0, 0, 0}};
#undef AT
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

// Creates a pool, hands it to the parent's new as an extra item and deletes it again if no object
// comes of it. On success the pool belongs to the object: data_new marks it so and data_delete
// drops it.
Status data_new_in_own_pool(Object* self, ClassRecord* context, int32_t count, AttributeItem* items) {
  Pool* pool = wmrpc(kDataPoolSize, kDataPoolExtent, 0, host_current_context());
  if (!pool) return datastatus::no_memory;
  // The caller's array may have no room for the extra item, so a copy is passed; only item 0, the
  // answer, is copied back.
  std::vector<AttributeItem> placed(items, items + count);
  placed.push_back(item_ptr(attr::pool, pool));
  Status s = call_fixed(self, context->parent, sel::new_, count + 1, placed.data());
  items[0] = placed[0];
  if (failed(s) || !items[0].v.obj) {
    items[0].v.obj = nullptr;
    xmpoold(pool);
    return failed(s) ? s : datastatus::no_memory;
  }
  return s;
}

Status data_odo_init(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  return data_odo_init_body(self, context, count, items);
}

// suspend and resume share one function, as do note and read, which do nothing and answer 0.
Status yoldatl(ClassRequest* request) {
  // In set-up order (stop_source is declared only: it answers 0).
  static constexpr Method kMethods[] = {
      {sel::new_, data_new, Bind::class_method},
      {sel::delete_, data_delete, Bind::instance},
      {sel::new_col, data_new_col, Bind::instance},
      {sel::set_col, data_set_col, Bind::instance},
      {sel::del_col, data_del_col, Bind::instance},
      {sel::col_info, data_col_info, Bind::instance},
      {sel::odo_init, data_odo_init, Bind::instance},
      {sel::put, data_put, Bind::instance},
      {sel::term, data_term, Bind::instance},
      {sel::flushit, data_flushit, Bind::instance},
      {sel::init_transfer, data_init_transfer, Bind::instance},
      {sel::term_transfer, data_term_transfer, Bind::instance},
      {sel::suspend, data_change_transfer, Bind::instance},
      {sel::resume, data_change_transfer, Bind::instance},
      {sel::note, note_or_read, Bind::instance},
      {sel::read, note_or_read, Bind::instance},
      {sel::data_source, data_data_source, Bind::instance},
      {sel::start_source, data_start_source, Bind::instance},
      {sel::stop_source, nullptr, Bind::declared},
      {sel::dump, data_dump, Bind::instance},
      {sel::persist_yourself, data_persist_yourself, Bind::instance},
      {sel::restore_yourself, data_restore_yourself, Bind::instance},
      {sel::replay, data_replay, Bind::instance},
      {sel::print_scalars, data_print_scalars, Bind::instance},
      {sel::override_scalars, data_override_scalars, Bind::instance},
      {attr::source_dataset, data_source_dataset, Bind::accessor},
  };
  return setup_class(request, {"YOL", "DATA", "YOL.DSUPER", kModules, kAttributes, sizeof(DataData)}, kMethods);
}
