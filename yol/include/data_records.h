// The records of the data objects that other modules read as well: the
// column record, the layout of a row record, the transfer record of a
// registered reader and the six-item delivery block. Destination views, the
// document store's table helper and the self-test include this header; keep
// the field order.
//
// A row record is the concatenation of the column values in column order,
// each at its ColumnRecord::row_offset:
//   type 1 byte at the current end; 2 int16 aligned to 2; 3 int32 aligned to
//   4; 4 int64 and 66 string handle aligned to 8; 5 a double kept in its first
//   `width` bytes (2 to 8), aligned to 8;
//   6, 17, 20 texts: with a width above 0, an int32 stored length at
//   row_offset - 4 and `width` bytes (blank-padded) at row_offset, which is the
//   row end rounded up to 4, plus 4; with width 0 (varying length) an 8-byte
//   pointer to a copy of the text at the smallest multiple of 8 at least 4
//   bytes past the row end, its int32 length just before it.
// The row length is rounded up to a multiple of 8 once the layout is fixed.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"

struct StringHandleRecord;

// Value types of a column.
namespace coltype {
constexpr int32_t byte = 1;
constexpr int32_t i16 = 2;
constexpr int32_t i32 = 3;
constexpr int32_t i64 = 4;
constexpr int32_t number = 5;
constexpr int32_t text = 6;         // recorded as 20
constexpr int32_t zero_text = 17;   // text from a zero-terminated source, kept as 17
constexpr int32_t counted = 20;
constexpr int32_t handle = 66;
}  // namespace coltype

// Where a column's values come from.
namespace colsource {
constexpr int32_t none = 0;      // the record address given to `put`
constexpr int32_t address = 1;   // attribute 285: the first element
constexpr int32_t indirect = 2;  // attribute 343: an array of element pointers
constexpr int32_t counter = 3;   // attribute 2632: a counter
}  // namespace colsource

namespace coloffset {
constexpr int32_t none = 0;
constexpr int32_t value = 1;    // attribute 104
constexpr int32_t pointer = 2;  // attribute 344
}  // namespace coloffset

namespace colflag {
constexpr uint8_t zero_terminated = 0x10;  // attribute 3521 on a type 17 column
constexpr uint8_t renamed = 0x20;          // described by a host variable with 2906
constexpr uint8_t described = 0x40;        // described by a host variable with 2224
}  // namespace colflag

constexpr int32_t kMaxColumnLength = 32767;

// One column of a YOL.DATA. Zero-filled, allocated from the object's pool.
struct ColumnRecord {
  ColumnRecord* next;
  StringHandleRecord* name;           // 138
  StringHandleRecord* template_name;  // 339
  StringHandleRecord* label;          // 296
  StringHandleRecord* format_name;    // 340
  int32_t type;                       // 103 as read back: the given type, 6 recorded as 20
  int32_t width;                      // 289 as read back: value width in bytes
  int32_t decimals;                   // effective format decimals
  int32_t format_width;               // effective format width
  int32_t declared_decimals;          // 270, -1 when not given
  int32_t declared_width;             // 272, -1 when not given
  int32_t best_method;                // 337, 0 none
  Object* scalars;                    // the column's scalar collection
  int32_t number;                     // 1 for the first column added
  void* source;                       // 285, 343 or the counter area
  int32_t source_kind;                // colsource
  union {
    int32_t value;                    // 104
    const int32_t* pointer;           // 344
    int64_t start;                    // 2632 (int16, int32, int64 by type)
    double start_number;              // 2632 for type 5
  } offset;
  int32_t offset_kind;                // coloffset
  int32_t stride;                     // 133
  int16_t continue_flag;              // 345
  int32_t row_offset;                 // 351: place of the value in the row record
  int32_t repeat;                     // 342, default 1
  int32_t cycle;                      // 341, default 0 (none)
  uint8_t flags;                      // colflag; 105 replaces the byte
  int32_t given_type;                 // the type as given, 6 kept as 6
  int32_t source_position;            // byte offset of the current element
  int16_t fixed_buffer;               // type 6 with a given length of 0 or below
  int16_t has_scalars;
  int32_t repeat_counter;             // rows already taken from the current element
  void* best_state;                   // the best-format routine's state
};

// The value of a column inside a row record, and its stored length (texts).
inline uint8_t* column_value(uint8_t* row, const ColumnRecord* c) { return row + c->row_offset; }
inline bool column_is_text(const ColumnRecord* c) {
  return c->type == coltype::counted || c->type == coltype::zero_text;
}
inline bool column_is_varying(const ColumnRecord* c) { return column_is_text(c) && c->width == 0; }

// A row buffer of the buffer list.
struct BufferNode {
  uint8_t* rows;
  BufferNode* next;
};

// One registered reader. Allocated from the data object's pool and recycled
// through its free list.
struct TransferRecord {
  TransferRecord* next;
  ObjectRef reader;          // cleared when the reader dies
  int32_t callback;          // the reader's selector that receives rows
  AttributeItem* reader_items;
  int16_t reader_item_count;
  int32_t keep_rows;         // 302: buffers are never reused while the object lives
  int32_t next_row;          // next row to deliver, 1-based
  int32_t mark;              // the row before the one a rewind returns to
  int32_t suspended;
  int32_t called;            // called during the current delivery pass
};

// Final codes of a delivery (item [2]).
namespace finalcode {
constexpr int32_t more = 0;
constexpr int32_t end = 1;
constexpr int32_t group = 2;         // term with 291
constexpr int32_t group_second = 3;  // term with 300
constexpr int32_t end_only = 4;      // term with 2670: end without ending the object
}  // namespace finalcode

// Dispositions a reader writes back into item [4].
namespace disposition {
constexpr int32_t advance = 1;
constexpr int32_t rewind = 2;
constexpr int32_t advance_mark = 3;
}  // namespace disposition

// The six positional items of every delivery, owned by the data object.
//   [0] pointer: the first offered row record (null in a final call without rows)
//   [1] int32: rows offered
//   [2] int32: final code
//   [3] int32 in/out: rows consumed; preset -1, all offered
//   [4] int32 in/out: disposition; preset 1
//   [5] counted item list: the reader items given at registration
struct DeliveryBlock {
  AttributeItem items[6];
};
static_assert(sizeof(DeliveryBlock) == 6 * sizeof(AttributeItem));
