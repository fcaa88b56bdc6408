// YOL.DATA: the table data object. A producer declares columns (data_columns.cpp),
// fixes the row layout with `odo_init` (here), puts rows (data_rows.cpp) and
// readers receive them in batches through the transfer protocol
// (data_transfer.cpp). This file holds the set-up, `new`, `delete` and
// `odo_init`. Everything the object allocates lives in its pool.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/pools.h"
#include "host/print.h"
#include "host/selectors.h"
#include "host/tasks.h"
#include "yol/data/data_object.h"
#include "yol/core/setups.h"
#include "yol/include/string_services.h"
#include "yol/core/tracing.h"

namespace {
constexpr int64_t kPoolSize = 1024;
constexpr int64_t kPoolExtent = 128;
constexpr int32_t kMaxBufferBytes = 16384;
constexpr int32_t kMaxLineRows = 200;

Status new_in_own_pool(Object* self, ClassRecord* context, int32_t count, AttributeItem* items) {
  Pool* pool = wmrpc(kPoolSize, kPoolExtent, 0, host_current_context());
  if (!pool) return datastatus::no_memory;
  std::vector<AttributeItem> placed(items, items + count);
  placed.push_back(item_ptr(dataattr::pool, pool));
  Status s = call_fixed(self, context->parent, sel::new_, count + 1, placed.data());
  items[0] = placed[0];
  if (failed(s) || !items[0].v.obj) {
    items[0].v.obj = nullptr;
    xmpoold(pool);
    return failed(s) ? s : datastatus::no_memory;
  }
  return s;
}

Status data_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  if (count < 1) return st::bad_item;
  bool pooled = false;
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == dataattr::pool && items[i].v.ptr) pooled = true;
    if (items[i].id == dataattr::task_context) items[i].id = 0;
  }
  items[0] = item_obj_out(items[0].id);
  Status s = pooled ? call_fixed(self, context->parent, sel::new_, count, items)
                    : new_in_own_pool(self, context, count, items);
  Object* obj = items[0].v.obj;
  if (failed(s) || !obj) return failed(s) ? s : datastatus::no_memory;
  DataData* d = data_of_table(obj);
  d->rows_per_buffer = -1;
  d->buffer_size = -1;
  d->pool_owned_scalars = 1;
  d->put_step_count = -1;
  d->own_pool = pooled ? 0 : 1;
  yol_trace_enter(obj, context, selector);
  yol_trace_exit(obj, context, selector);
  return s;
}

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
  yol_trace_enter(self, context, selector);
  xobdepd(self);
  data_unlink_readers(d);
  release_column_scalars(d);
  yol_trace_exit(self, context, selector);
  if (count > 0 && items[0].id == dataattr::keep_pool) return 0;
  Pool* pool = self->pool;
  const bool drop = d->own_pool != 0;
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (drop) xmpoold(pool);
  return s;
}

int32_t round_up(int32_t value, int32_t unit) { return (value + unit - 1) / unit * unit; }

// The buffer size in bytes before it is cut to whole rows.
int32_t wanted_buffer_size(const DataData* d) {
  const int32_t row = d->row_length;
  if (d->every_row) return row;
  const bool rows_set = d->rows_per_buffer >= 0, size_set = d->buffer_size >= 0;
  if (rows_set) return (d->rows_per_buffer + 1) * row;
  if (size_set) return std::max(d->buffer_size, row);
  const int64_t lines = std::min(xpoutl(), kMaxLineRows);
  return static_cast<int32_t>(std::min<int64_t>(kMaxBufferBytes, lines * row));
}

// The first buffer: halved while it cannot be had and still holds a row.
Status first_buffer(Object* self, DataData* d, int32_t size) {
  const int32_t row = d->row_length;
  auto* node = static_cast<BufferNode*>(pool_alloc(self->pool, sizeof(BufferNode)));
  if (!node) return datastatus::no_memory;
  for (;;) {
    node->rows = static_cast<uint8_t*>(pool_alloc(self->pool, std::max(size, 8)));
    if (node->rows) break;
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
  if (d->progress != progress::created) return data_wrong_state(datasel::dsup_init);
  if (d->rows_per_buffer >= 0 && d->buffer_size >= 0) return datastatus::both_sizes;
  d->row_length = round_up(d->row_length, 8);
  NameNode** names = &d->column_names;
  yoluniq(dsuper_manager(self), self->pool, names, nullptr, 0, 0, 0);
  d->column_names = nullptr;
  const int32_t wanted = wanted_buffer_size(d);
  const int32_t size = d->row_length ? wanted / d->row_length * d->row_length : 0;
  if (Status s = first_buffer(self, d, size); failed(s)) return s;
  d->delivery = static_cast<DeliveryBlock*>(pool_alloc(self->pool, sizeof(DeliveryBlock)));
  if (!d->delivery) return datastatus::no_memory;
  d->progress = progress::initialised;
  return wobmth(self, context->parent, datasel::dsup_init, count, items);
}

Status note_or_read(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

const MethodDeclaration kClassMethods[] = {{sel::new_, 0, 0}};
const MethodDeclaration kInstanceMethods[] = {
    {sel::delete_, 0, 0},          {datasel::new_col, 0, 0},       {datasel::set_col, 0, 0},
    {datasel::del_col, 0, 0},      {datasel::col_info, 0, 0},      {datasel::dsup_init, 0, 0},
    {datasel::put, 0, 0},          {datasel::term, 0, 0},          {datasel::flushit, 0, 0},
    {datasel::init_transfer, 0, 0}, {datasel::term_transfer, 0, 0}, {datasel::suspend, 0, 0},
    {datasel::resume, 0, 0},       {datasel::note, 0, 0},          {datasel::read, 0, 0},
    {datasel::data_source, 0, 0},  {datasel::start_source, 0, 0},  {datasel::stop_source, 0, 0},
    {datasel::dump, 0, 0},         {datasel::persist_yourself, 0, 0}, {datasel::restore_yourself, 0, 0},
    {datasel::replay, 0, 0},       {datasel::print_scalars, 0, 0}, {datasel::override_scalars, 0, 0}};

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
#define AT(field) field_offset<DataData>(&DataData::field)
const AttributeDeclaration kAttributes[] = {
    {dataattr::column_count, AT(column_count), kRo, ty::i32, 0, 0, 0},
    {dataattr::first_column, AT(first_column), kRo, ty::v64, 0, 0, 0},
    {dataattr::every_row, AT(every_row), kRw, ty::i32, 0, 0, 0},
    {dataattr::rows_per_buffer, AT(rows_per_buffer), kRw, ty::i32, 0, 0, 0},
    {dataattr::buffer_size, AT(buffer_size), kRw, ty::i32, 0, 0, 0},
    {dataattr::row_length, AT(row_length), kRw, ty::i32, 0, 0, 0},
    {dataattr::from_first_row, AT(from_first_row), kRw, ty::i32, 0, 0, 0},
    {dataattr::best_formats, AT(best_formats), kRw, ty::i32, 0, 0, 0}};
#undef AT
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status data_odo_init(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  return yol_traced(self, context, selector, [&] { return data_odo_init_body(self, context, count, items); });
}

Status yoldatl(ClassRequest* request) {
  return setup_class(request,
                     {"YOL", "DATA", "YOL.DSUPER", kModules, kClassMethods, kInstanceMethods, kAttributes,
                      sizeof(DataData)},
                     {{sel::new_, data_new, 0},
                      {sel::delete_, data_delete, 1},
                      {datasel::new_col, data_new_col, 1},
                      {datasel::set_col, data_set_col, 1},
                      {datasel::del_col, data_del_col, 1},
                      {datasel::col_info, data_col_info, 1},
                      {datasel::dsup_init, data_odo_init, 1},
                      {datasel::put, data_put, 1},
                      {datasel::term, data_term, 1},
                      {datasel::flushit, data_flushit, 1},
                      {datasel::init_transfer, data_init_transfer, 1},
                      {datasel::term_transfer, data_term_transfer, 1},
                      {datasel::suspend, data_change_transfer, 1},
                      {datasel::resume, data_change_transfer, 1},
                      {datasel::note, note_or_read, 1},
                      {datasel::read, note_or_read, 1}});
}
