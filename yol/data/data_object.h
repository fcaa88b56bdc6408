// The instance data of the data-object classes and the routines their files
// share (the records other modules read are in yol/include/data_records.h). YOL.DSUPER (dsuper*.cpp) is the base of every data object; YOL.DATA
// (data*.cpp) is the table data object built on it.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"
#include "yol/data/data_ids.h"
#include "yol/include/data_records.h"
#include "yol/include/string_manager.h"
#include "yol/include/string_unique.h"
#include "yol/include/yol_object.h"

// Progress states (attribute 313).
namespace progress {
constexpr int32_t created = 0;
constexpr int32_t initialised = 1;
constexpr int32_t receiving = 2;
constexpr int32_t terminated = 3;
}  // namespace progress

struct DsuperData : YolData {
  StringHandle name;            // 138
  StringHandle label;           // 296
  StringHandle third_text;      // 310
  int32_t progress;             // 313
  Object* scalars;              // 311: created on first use
  int32_t stored_member;        // number of the copy the object was read from
  Object* persisted;            // persistence key -> member number, created on first persist
  int32_t rows_stored;          // 315
  int32_t keep;                 // non-zero: the object outlives its termination
  int32_t pool_owned_scalars;   // restored counted values stay in the pool
  Object* string_manager;       // 284
  uint64_t item_store;          // 2414: the store the object was restored from
};

struct DataData : DsuperData {
  int32_t column_count;         // 330
  ColumnRecord* first_column;   // 331
  ColumnRecord* last_column;
  int32_t rows_per_buffer;      // 333, -1 until set or computed
  int32_t buffer_size;          // 334, -1 until set or computed
  BufferNode* first_buffer;
  BufferNode* current_buffer;
  int32_t rows_in_buffer;
  int32_t row_length;           // 335
  TransferRecord* free_transfers;
  TransferRecord* first_reader;
  TransferRecord* last_reader;
  DeliveryBlock* delivery;
  int32_t rows_released;        // rows stored before the first row of the first buffer
  void* source_record;          // data-set source (not built yet)
  void* source_slots;
  NameNode* column_names;       // unique column names, until odo_init
  int32_t from_first_row;       // 336
  int32_t every_row;            // 332
  int32_t best_formats;         // 337
  uint8_t reader_ended;         // a reader ended during a delivery pass
  uint8_t keep_all_rows;        // a reader registered with 302
  uint8_t has_varying;          // a varying-length text column exists
  uint8_t has_template_named;   // a column named through 339 exists
  void* spill_store;            // best-format spill (not built yet)
  Object* table_helper;
  void* saved_columns;
  void* scratch_row;
  int32_t own_pool;             // the object made its pool and drops it on delete
  struct PutStep* put_steps;    // how `put` copies each column; rebuilt when a column changes
  int32_t put_step_count;       // -1: to be rebuilt
  int32_t put_step_count_built; // the steps the array holds
  int32_t put_general_steps;    // steps that take the general way (they restart at each put)
  uint64_t keep_store;          // 312: the item store the object keeps its description in at its end
};

// One column's copy in `put`: the common cases (a value read at an address
// that moves by its stride) copied without looking at the column's kinds.
// The column's source, place and stride are copied in (a change of the
// column rebuilds the steps); a fast step keeps the source position itself and
// gives it back to the column when the steps are rebuilt.
struct PutStep {
  ColumnRecord* column;
  const uint8_t* source;
  int32_t op;
  int32_t row_offset;
  int32_t stride;
  int32_t width;
  int32_t position;
  int32_t continues;
};

// The offset of a field in a level's data, for attribute declarations (the
// levels derive from each other, which offsetof does not take).
template <class T, class M>
int32_t field_offset(M T::*member) {
  static const T probe{};
  return static_cast<int32_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                              reinterpret_cast<const char*>(&probe));
}

// Every level's data starts right after the object header (one data block per
// instance), so no class record is read to find it: `put` runs once per row.
inline DsuperData* dsuper_of(Object* o) { return reinterpret_cast<DsuperData*>(reinterpret_cast<char*>(o) + sizeof(Object)); }
inline DataData* data_of_table(Object* o) { return reinterpret_cast<DataData*>(reinterpret_cast<char*>(o) + sizeof(Object)); }
// The session traces methods (the root class's switch, read through the object's own data).
inline bool data_tracing(const DsuperData* d) { return d->trace && (*d->trace & 1u); }

// The string manager the object's texts use: its own, else the task's.
Object* dsuper_manager(Object* self);
// Sets substitution 1 to the method's name and answers 0x8012200E.
Status data_wrong_state(int32_t selector, std::string_view name = {});
// An int32 from an item of any integer or flag type.
int32_t data_item_int(const AttributeItem& item);
// The parent's `new` of a data object that makes its own pool (1024 / 128 in
// the current task's context) and passes it as item 118; the pool is dropped
// again when the parent fails.
constexpr int64_t kDataPoolSize = 1024;
constexpr int64_t kDataPoolExtent = 128;
Status data_new_in_own_pool(Object* self, ClassRecord* context, int32_t count, AttributeItem* items);
// Creates a COLLECTION.ASSOCIATIVEARRAY in the pool (items 159 and 160 as given).
Status data_new_collection(Pool* pool, int32_t kind, int32_t size, Object** out);

// ---- YOL.DSUPER methods shared with YOL.DATA (dsuper.cpp) ----
Status dsuper_scalar(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable* callable);

// ---- YOL.DATA (data_*.cpp) ----
// Column operations.
Status data_new_col(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_set_col(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_del_col(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_col_info(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_odo_init(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// Rows.
Status data_put(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_flushit(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_term(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// Readers.
Status data_init_transfer(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_term_transfer(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_change_transfer(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// One delivery pass with a final code (0 from put and flushit, 1 to 4 from term).
Status data_deliver(Object* self, int32_t mode);
// Releases the varying-length text copies held in a buffer's rows.
void data_release_texts(Object* self, BufferNode* node);
// Marks the put steps stale after a column changed.
inline void data_columns_changed(DataData* d) { d->put_step_count = -1; }
// Unlinks every reader's reference (before the object's memory goes).
void data_unlink_readers(DataData* d);
