// Best formats of YOL.DATA: a column with a best-format method has its width
// and decimals chosen from the values it actually holds. Only once every row
// was put are they known, so the object holds its readers back: at the first
// delivery pass before the end it suspends them and spills every row into a
// temporary item store through the document store's table helper; `term` reads
// the rows back and puts them again, now with the final formats, so that every
// reader receives all rows formatted alike.
//
// Readers always get a final call: a replay whose store holds no row (a spill
// begun by `flushit` before any row) still ends with `term`.
#include <cstring>

#include "host/stores/itemstore.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/data/data_best.h"
#include "yol/data/data_object.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/numerics/best_width.h"

namespace {
// A spill under way: the temporary store the helper writes into.
struct SpillState {
  // Zero until xysopen has filled it, which is how the failure path of data_spill_start knows
  // whether there is a store to close.
  IsHandle store;
};

// What a replay changes of a column, saved to be put back.
struct SavedColumn {
  // The format fields are left out on purpose: width and decimals measured during the spill must
  // outlive the replay, while everything listed here goes back to what the caller had set.
  void* source;
  int32_t source_kind;
  int64_t offset;
  int32_t offset_kind;
  int32_t stride;
  int16_t continue_flag;
  int32_t repeat;
  int32_t cycle;
  uint8_t flags;
  int32_t source_position;
  int32_t repeat_counter;
};

SpillState* spill_of(DataData* d) { return static_cast<SpillState*>(d->spill_store); }

// zvbest starts at the column's value in the first buffered row, steps by row_length and writes
// its result straight into format_width and decimals. The declared_ fields stay untouched, so
// col_info still answers what was asked for. The state kept on the column is passed again for each
// later buffer.
Status measure(Object* self, DataData* d, ColumnRecord* c, bool allocate) {
  auto* state = static_cast<BestState*>(c->best_state);
  // Without `allocate`, a column that was never measured passes a null state to zvbest; an
  // existing state is used either way.
  if (!state && allocate) {
    state = static_cast<BestState*>(pool_alloc(self->pool, sizeof(BestState)));
    if (!state) return st::out_of_memory;
    std::memset(state, 0, sizeof *state);
    c->best_state = state;
  }
  // Must be read before the call, since zvbest overwrites decimals.
  const bool had_decimals = c->decimals >= 0;
  const uint8_t* first = d->current_buffer->rows + c->row_offset;
  Status s = zvbest(c->best_method, first, c->width, d->row_length, d->rows_in_buffer, &c->format_width,
                    &c->decimals, state);
  if (failed(s)) return s;
  // A column that came in with decimals and gets a negative count back is switched to format E
  // with 0 decimals: 2 turning into -1 ends as E and 0. One that started at -1 keeps its format
  // name.
  if (had_decimals && c->decimals < 0) {
    c->decimals = 0;
    c->format_name = yolstxt(dsuper_manager(self), "E", 1);
  }
  return 0;
}

Status new_helper(Object* self, Object** helper) {
  AttributeItem placement = item_ptr(attr::pool, self->pool);
  Status s = host_new_inst("YOL", "Table_helper", helper, &placement);
  // A call that succeeds but delivers no object counts as out of memory, so callers need to test
  // only the status.
  return !failed(s) && !*helper ? st::out_of_memory : s;
}

Status save_columns(Object* self, DataData* d) {
  // The block is made once and serves later spills too. It cannot become too small, because
  // new_col refuses columns once the object has left the created state.
  if (d->saved_columns) return 0;
  // One block holds the saved columns and, behind them, one scratch row of at least 8 bytes. With
  // 3 columns and a row of 20 bytes it takes 3 * sizeof(SavedColumn) + 20, and the scratch row
  // starts right after the third entry.
  const int64_t bytes = int64_t{d->column_count} * sizeof(SavedColumn) + std::max(d->row_length, 8);
  auto* saved = static_cast<SavedColumn*>(pool_alloc(self->pool, bytes));
  if (!saved) return st::out_of_memory;
  std::memset(saved, 0, static_cast<size_t>(bytes));
  d->saved_columns = saved;
  d->scratch_row = saved + d->column_count;
  return 0;
}

void keep_descriptors(DataData* d) {
  auto* saved = static_cast<SavedColumn*>(d->saved_columns);
  int32_t i = 0;
  for (ColumnRecord* c = d->first_column; c; c = c->next, ++i)
    saved[i] = {c->source, c->source_kind, c->offset.start, c->offset_kind, c->stride, c->continue_flag,
                c->repeat, c->cycle, c->flags, c->source_position, c->repeat_counter};
}

// Entries are matched to columns by list position alone, so no column may be added, removed or
// moved between keep_descriptors and this call.
void put_back_descriptors(DataData* d) {
  auto* saved = static_cast<SavedColumn*>(d->saved_columns);
  int32_t i = 0;
  for (ColumnRecord* c = d->first_column; c; c = c->next, ++i) {
    const SavedColumn& k = saved[i];
    c->source = k.source, c->source_kind = k.source_kind, c->offset.start = k.offset;
    c->offset_kind = k.offset_kind, c->stride = k.stride, c->continue_flag = k.continue_flag;
    c->repeat = k.repeat, c->cycle = k.cycle, c->flags = k.flags, c->source_position = k.source_position;
    c->repeat_counter = k.repeat_counter;
  }
  data_columns_changed(d);
}

// Every column reads the scratch row the helper fills.
Status point_at_scratch(Object* self, DataData* d) {
  int32_t number = 1;
  for (ColumnRecord* c = d->first_column; c; c = c->next, ++number) {
    uint8_t* at = static_cast<uint8_t*>(d->scratch_row) + c->row_offset;
    // The number has to come first: set_col applies items in order and rejects a source while no
    // column is selected.
    AttributeItem set[2] = {item_i32(attr::column_number, number), item_ptr(attr::source, at)};
    if (Status s = send(self, sel::set_col, set); failed(s)) return s;
    // set_col with a source leaves the offset kind alone, so the caller's offset has to be
    // switched off here; the scratch address is already exact.
    c->offset_kind = coloffset::none;
    c->flags &= static_cast<uint8_t>(~(colflag::described | colflag::renamed));
  }
  return 0;
}

void set_suspended(DataData* d, TransferRecord* except, int32_t suspended) {
  for (TransferRecord* t = d->first_reader; t; t = t->next)
    if (t != except) t->suspended = suspended;
}

// Finds the helper's own transfer by comparing reader objects; null when its registration never
// succeeded.
TransferRecord* helper_record(DataData* d) {
  for (TransferRecord* t = d->first_reader; t; t = t->next)
    if (t->reader.object == d->table_helper) return t;
  return nullptr;
}

// Reads the stored rows back and puts them; the object ends with the code
// they were stored with.
Status replay_rows(Object* self, DataData* d, IsHandle store) {
  Object* helper = d->table_helper;
  AttributeItem attach[3] = {item_obj(attr::positional, self), item_obj(attr::positional, dsuper_manager(self)),
                             item_stream(attr::positional, store)};
  Status s = send(helper, sel::attach, attach);
  int32_t code = finalcode::end;
  while (!failed(s)) {
    AttributeItem end = item_of(attr::at_end, ty::i32);
    if (failed(s = send(helper, sel::next, end))) break;
    // Zero means a row now lies in the scratch row and is put; any other value ends the loop and
    // decides which group item `term` gets.
    if ((code = end.v.i32) != 0) break;
    s = send(self, sel::put, item_i32(attr::stored_values, 1));
  }
  if (!failed(s))
    s = send(self, sel::term, item_i32(attr::delete_on_term, 0),
             item_i32(attr::group_end, code == finalcode::group ? 1 : 0),
             item_i32(attr::group_end_second, code == finalcode::group_second ? 1 : 0));
  // The helper is detached after a failure as well, and the earlier failure is the one reported.
  Status detached = send(helper, sel::detach);
  return failed(s) ? s : detached;
}
}  // namespace

Status data_best_step(Object* self, int32_t mode) {
  DataData* d = data_of_table(self);
  // State is only needed when values are spread over several buffers: more passes will follow, or
  // a spill is already running. A single final pass sees every row at once.
  const bool allocate = mode == finalcode::more || d->spill_store;
  for (ColumnRecord* c = d->first_column; c; c = c->next) {
    if (!c->best_method || c->given_type != coltype::number || d->rows_in_buffer == 0) continue;
    if (Status s = measure(self, d, c, allocate); failed(s)) return s;
  }
  return 0;
}

Status data_spill_start(Object* self) {
  DataData* d = data_of_table(self);
  auto* spill = static_cast<SpillState*>(pool_alloc(self->pool, sizeof(SpillState)));
  if (!spill) return st::out_of_memory;
  spill->store = 0;
  Status s = xysopen(0, &spill->store, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr);
  if (!failed(s) && !d->table_helper) s = new_helper(self, &d->table_helper);
  if (failed(s)) {
    if (spill->store) xysclos(spill->store, 4);
    pool_free(self->pool, spill);
    return s;
  }
  // Done before the helper registers, so that its new transfer is the one left running.
  set_suspended(d, nullptr, 1);
  const int32_t from_first = d->from_first_row;
  // Raised only for the helper's registration, because the store must also get the rows already
  // buffered; the caller's setting returns right after.
  d->from_first_row = 1;
  AttributeItem reg[3] = {item_of(attr::transfer, ty::pointer), item_obj(attr::positional, d->table_helper),
                          item_i32(attr::positional, sel::process_data)};
  s = send(self, sel::init_transfer, reg);
  d->from_first_row = from_first;
  if (!d->string_manager) d->string_manager = dsuper_manager(self);
  if (!failed(s))
    s = send(d->table_helper, sel::begin_process_data, item_obj(attr::positional, self),
             item_obj(attr::positional, d->string_manager), item_stream(attr::positional, spill->store),
             item_obj(attr::positional, nullptr));
  if (!failed(s)) s = save_columns(self, d);
  if (!failed(s)) keep_descriptors(d);
  // Undoes the steps in reverse: the helper's transfer is ended if it was made, the readers resume
  // and the store is closed. The helper object itself stays for a later attempt or for
  // data_spill_release.
  if (failed(s)) {
    if (TransferRecord* t = helper_record(d)) {
      AttributeItem end = item_ptr(attr::positional, t);
      const int32_t keep = d->keep;
      d->keep = 1;
      send(self, sel::term_transfer, end);
      d->keep = keep;
    }
    set_suspended(d, nullptr, 0);
    xysclos(spill->store, 4);
    pool_free(self->pool, spill);
    return s;
  }
  // Set last, so a non-null spill_store means that store, helper and saved columns are all in
  // place.
  d->spill_store = spill;
  return 0;
}

Status data_spill_replay(Object* self) {
  DataData* d = data_of_table(self);
  SpillState* spill = spill_of(d);
  if (!spill) return 0;
  // Cleared before anything is sent, because replay_rows sends `term` to this same object and a
  // nested call here must find nothing to do.
  d->spill_store = nullptr;
  Status s = send(d->table_helper, sel::end_process_data);
  TransferRecord* helper = helper_record(d);
  // The helper stays out of this; it is ended below, before the rows are put again, so it cannot
  // store them a second time.
  set_suspended(d, helper, 0);
  const int32_t keep = d->keep, progress_before = d->progress, best = d->best_formats;
  // Stays raised across the end of the helper's transfer and the nested `term`; the caller's value
  // returns once the replay is over.
  d->keep = 1;
  if (helper) {
    AttributeItem end = item_ptr(attr::positional, helper);
    send(self, sel::term_transfer, end);
  }
  // The formats are final now, so the replayed rows must not be measured again.
  d->best_formats = 0;
  // The object goes back to the state before its first row: buffers and counters empty, and every
  // reader expecting row 1.
  d->progress = progress::initialised;
  d->current_buffer = d->first_buffer;
  d->rows_in_buffer = d->rows_stored = d->rows_released = 0;
  for (TransferRecord* t = d->first_reader; t; t = t->next) t->next_row = 1, t->mark = 0;
  if (!failed(s)) s = point_at_scratch(self, d);
  if (!failed(s)) s = replay_rows(self, d, spill->store);
  // Reached after failures too, since point_at_scratch may have redirected some of the columns
  // before it stopped.
  put_back_descriptors(d);
  d->best_formats = best;
  d->progress = progress_before;
  d->keep = keep;
  Status closed = xysclos(spill->store, 4);
  pool_free(self->pool, spill);
  return failed(s) ? s : closed;
}

void data_spill_release(Object* self) {
  DataData* d = data_of_table(self);
  if (SpillState* spill = spill_of(d)) {
    xysclos(spill->store, 4);
    d->spill_store = nullptr;
  }
  // The helper outlives a finished spill, so it is deleted whether or not one is under way.
  if (d->table_helper) host_delete(d->table_helper);
  d->table_helper = nullptr;
}
