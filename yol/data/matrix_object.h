// YOL.MATRIX: numeric matrices (or matrices of texts) turned into a table
// output. `add_slice` (matrix.cpp) adds one matrix of values with its shape,
// keys and format; `make_skey` (matrix_keys.cpp) builds a slice's row and
// column keys; `getcell` (matrix_cells.cpp) reads the packed shapes;
// `add_matrix` (matrix_output.cpp) lays the slices side by side in a YOL.DATA
// and sends it through the task's manager. Everything lives in the matrix's pool.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "yol/include/string_manager.h"
#include "yol/include/yol_object.h"

namespace matrixstatus {
constexpr Status unknown_item = st::make(0x8000802Cu);   // an item the request does not take
constexpr Status bad_shape = st::make(0x80000000u);      // unknown shape, or cell texts of a packed shape
constexpr Status text_cut = st::make(0x0012209Du);       // warning: a key or cell text cut to 32767
constexpr Status shapes_differ = st::make(0x8012213Fu);  // slices of different shapes (logged)
}  // namespace matrixstatus

// The bytes of one 34-byte key entry: int16 length, then up to 32 characters.
constexpr int32_t kKeyEntrySize = 34;
constexpr int32_t kKeyEntryRoom = 32;
// A counted-text descriptor: int16 length at byte 2, the text's address at byte 8.
constexpr int32_t kKeyDescriptorSize = 16;
constexpr int32_t kMaxKeyLength = 32767;

// One set of keys as the caller gave it, and the handles made from it.
struct SliceKeySpec {
  const uint8_t* descriptors;  // 16-byte counted-text descriptors
  int32_t element_width;       // width of the fixed-width block's texts (default 8)
  int32_t value_type;          // 67 (or 10): `value` is an array of string handles
  const void* value;           // handles, or a block of fixed-width texts
  int32_t stride;              // default the element width, 8 for handles
  const uint8_t* entries;      // 34-byte entries
  StringHandle* result;        // one handle per row or column; null: no keys
  int32_t longest;             // the longest key length
  int32_t given_count;         // -1 until set; keys past it are empty
  int32_t prefix_length;       // column keys: a prefix before the default key
  const char* prefix;
  const char* name_format;     // a format with one integer conversion
};

// Value types a key set's value can have.
namespace keytype {
constexpr int32_t handles = 67;
constexpr int32_t handles_alias = 10;
}  // namespace keytype

using CellFunction = double (*)(void* argument, int32_t row, int32_t column);

struct MatrixSlice {
  MatrixSlice* next;
  const double* values;         // 389
  CellFunction function;        // 112, or getcell for the packed shapes
  void* argument;               // 226, or the slice itself
  double* row_buffer;           // one row of doubles for function slices
  int32_t cell_texts;           // 1: the cells are texts (463 to 466)
  int32_t decimals_value;       // 393 of type 3
  const int32_t* decimals;      // the decimals in use: one value, or one per column
  int32_t rows;                 // 390
  int32_t column_offset;        // the column total before this slice
  int32_t columns;              // 391
  int32_t leading;              // 392
  SliceKeySpec row_keys;        // 408 to 412
  SliceKeySpec column_keys;     // 398 to 402
  SliceKeySpec row_keys_2;      // 413 to 416
  SliceKeySpec column_keys_2;   // 403 to 407
  const uint8_t* cell_entries;  // 463
  const StringHandle* cell_handles_given;  // 464
  const char* cell_block;       // 465
  int32_t cell_block_width;     // 466
  StringHandle* cells;          // one handle per cell, row by row
  int32_t longest_cell;
  char shape;                   // r c f d l s u
  char width_mode;              // f c e p q b
  StringHandle format_name;     // "BEST", "PVALUE" or none
  int32_t decimals_per_column;  // `decimals` holds one value per column
};

struct MatrixData : YolData {
  Object* manager;              // the task's manager
  Object* strings;              // the task's string manager
  StringHandle* default_keys;   // the first slice's column keys (398 group)
  StringHandle* default_keys_2; // and those of the 403 group (or the first again)
  MatrixSlice* first_slice;
  MatrixSlice* last_slice;
  int32_t ul_default;           // set by the option letter u
  int32_t own_pool;
  int32_t column_total;         // columns of every slice before the last
};

inline MatrixData* matrix_of(Object* o) {
  return reinterpret_cast<MatrixData*>(reinterpret_cast<char*>(o) + sizeof(Object));
}

// Fills spec->result for `count` rows or columns. Row keys without a source
// stay absent; `defaults` (column keys) serve a prefix. Answers 0, the
// warning matrixstatus::text_cut, or a failure.
Status make_skey(Object* matrix, int32_t count, SliceKeySpec* spec, bool row_keys, const StringHandle* defaults,
                 int32_t column_total);
// The cell of a packed or diagonal slice; the cell function of shapes d, l, s, u.
double getcell(void* slice, int32_t row, int32_t column);
// The value of cell (row, column) of any numeric slice.
double slice_cell(const MatrixSlice* slice, int32_t row, int32_t column);
// True when a text is a format with at most one integer conversion ("%%" aside;
// a pattern without one names every key alike),
// so that it can be given an integer safely.
bool one_integer_format(const char* text);

// 388, matrix_output.cpp.
Status matrix_add_matrix(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
