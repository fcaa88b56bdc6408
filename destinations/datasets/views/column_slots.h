// Values of a data object's columns kept in slots of an observation buffer:
// texts one after the other as long as the column's value (a string handle's
// text as long as its format width), numbers as doubles on 8-byte
// boundaries. The graph view and the by-group view write their variables
// from such slots.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/core/pools.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"

enum class SlotKind : int8_t { bytes, counted, handle, integer, real };

struct ColumnSlot {
  const ColumnRecord* column;
  int32_t offset;
  int32_t length;
  SlotKind kind;
};

struct ColumnSlots {
  ColumnSlot* slots;
  int32_t count;
  int32_t bytes;  // the buffer the slots need
};

inline bool slot_numeric(SlotKind kind) { return kind == SlotKind::integer || kind == SlotKind::real; }

// Slots for at most `limit` columns from `first` (a column the mask hides,
// or whose value has no length, gets none). A column of a kind no data set
// holds stops the lay-out: it is answered in `refused` with st::bad_item.
Status lay_out_slots(Pool* pool, const ColumnRecord* first, int32_t limit, const OutputColumnMask* mask,
                     ColumnSlots* out, const ColumnRecord** refused);

// The slot of one column at `*offset` (a number on the next 8-byte
// boundary), which then moves past it; false for a kind no data set holds.
// A column whose value has no length gets a slot of length 0.
bool slot_for_column(const ColumnRecord* c, int32_t* offset, ColumnSlot* out);

// Slots to missing numbers and blank texts (a slot without a column is left).
void clear_slots(const ColumnSlot* slots, int32_t n, uint8_t* buffer);

// One value of a row record into its slot; texts are cut at the slot and
// blank-padded.
void slot_convert(const ColumnSlot& slot, const uint8_t* row, uint8_t* buffer, Object* strings);
