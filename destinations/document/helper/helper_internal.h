// YOL.TABLE_HELPER inside the module: its instance data and the value codec
// shared by the writer and the reader of stored table rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "destinations/document/helper/block_reader.h"
#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/stores/itemstore_block_sink.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"

namespace helpmode {
constexpr int32_t none = 0;
constexpr int32_t record = 1;          // "_buffers_" read a block at a time
constexpr int32_t whole = 0x40001;     // "_buffers_" held in memory
}  // namespace helpmode

// Everything that is not an attribute; made at the first method.
struct HelperState {
  Object* data = nullptr;          // its column records describe the rows
  Object* strings = nullptr;       // the string manager of the table
  StringTable* table = nullptr;    // "_strings_", when the rows hold string handles
  IsHandle data_dir = 0;           // "_data_"
  bool own_data_dir = false;       // opened here (writer, or a reader given its parent)
  IsHandle buffers = 0;            // "_buffers_"
  MemberBlockSink sink;            // writer: the rows on their way to "_buffers_"
  ColumnRecord* columns = nullptr;
  int32_t column_count = 0;
  int32_t mode = helpmode::none;
  int64_t rows_read = 0;
  int32_t end_code = 0;
  TaggedCursor cursor;             // whole mode: over the member's bytes
  BlockReader block;               // record mode: the member's bytes a block at a time
  size_t row_bound = 0;            // record mode: the most bytes a stored row takes
  std::vector<bool> keep;          // writer: false for a level column; reader: selected
  std::vector<int32_t> packed;     // reader with a selection: each column's offset, -1 when left out
  bool store_all = false;          // writer: level columns kept, rows not limited
  std::string where;               // the item path named in messages
};

struct HelperData {
  double rows;         // 2806: writer rows stored; reader rows in the table
  int32_t row_length;  // 335
  int32_t selected;    // 330
  HelperState* state;
};

HelperData* helper_data(Object* self, ClassRecord* context);

// A system item (the short header, entry_type 0x100) made anew under the
// parent; a `number` of -1 lets the store choose the copy and answers it, null
// makes an un-numbered item.
Status make_system_item(IsHandle parent, IsHandle* handle, const char* name, int32_t* number, int32_t kind);

// One column's value of a row appended to "_buffers_" by its type (writer).
Status write_value(MemberBlockSink& member, StringTable* table, const ColumnRecord* c, const uint8_t* row);
// Where a reader takes its values from: the member in memory (whole mode) or
// its block in memory (record mode).
struct ValueSource {
  TaggedCursor* cursor;
  StringTable* table;
};
// The most bytes one stored row of these columns takes, with the padding
// before each value.
size_t stored_row_bound(const ColumnRecord* columns);
// One column's value read into `to`: its place in a row (in_row: a text keeps
// its length before it) or a value slot of its own.
Status read_value(ValueSource& from, const ColumnRecord* c, uint8_t* to, bool in_row);
// True for a type the stored format knows.
bool storable_type(int32_t type);
// The alignment of a value in a packed row.
int32_t packed_alignment(const ColumnRecord* c);
