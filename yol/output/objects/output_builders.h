// Builders that turn a compact description of a statistical table, a list of
// facts, a matrix or a vector into the output data objects (`YOL.DATA`,
// `YOL.FACTOID`, `YOL.MATRIX`), and the column type letters they share.
//
// The routines are plain functions. A failing method's status is written to
// the log (`xprrlog`); the builders then answer 1 (null for `yoltab`). A data
// object that `yoltab` created before a later failure is not deleted: it
// belongs to the output manager that made it.
//
// Lifetimes: every address handed to a builder (column values, matrix values,
// key descriptors, the name-handle arrays) is passed on as it is, not copied.
// The caller keeps that memory alive for as long as the data object reads it:
// column values until the last row is put (`term`), matrix values and name
// handles until `add_matrix` has returned. Texts (names, fact texts) are copied
// into the task's string store before the call returns.
#pragma once
#include <cstdint>

#include "host/core/status.h"
#include "yol/include/string_manager.h"

struct Object;
struct TaskContext;

namespace builders {
// Longest text taken from a zero-terminated name or fact value; a longer
// text is cut there (the string store's pages cannot hold more).
constexpr int32_t kMaxText = 0x7FFF;
// Most columns in one table description, most rows or columns of a matrix.
constexpr int32_t kMaxColumns = 0x7FFF;
constexpr int32_t kMaxOrder = 0x7FFF;
// A text fact of letter "s" is cut to this many bytes.
constexpr int32_t kShortFactText = 256;
// Value lengths (attribute 289) given to new columns.
constexpr int32_t kLongTextLength = -256;  // letter "l"
constexpr int32_t kTextLength = -32;       // every other letter
}  // namespace builders

// 1 when the session control block of the task (null: the current task)
// exists and any bit of the mask is set in its session option flags, else 0.
int32_t yolqbit(TaskContext* context, uint32_t mask);

// The column attributes of a type letter. The format name becomes null and
// the decimals 0 first; a letter outside the table leaves the value type and
// the width as they were.
void get_format(char letter, const char** format_name, int32_t* decimals, int32_t* value_type, int32_t* width);

// One column of a table description: the values are read at `values` row by
// row, so the memory must outlive the rows (see above).
struct TableColumn {
  StringHandle label;
  const char* name;  // zero-terminated
  char letter;       // column type letter
  void* values;
};

struct TableDescription {
  StringHandle label;  // output label
  const char* name;    // output name, zero-terminated
  const TableColumn* columns;
  int32_t column_count;
};

// Creates a `YOL.DATA` object through the output manager, defines its columns
// and ends their definition (`init`). Answers the data object, or null.
Object* yoltab(const TableDescription* table, Object* manager);

// Adds one column to a data object whose columns are still being defined.
// 0, or 1 on failure.
int32_t yolinsc(Object* data, StringHandle label, const char* name, char letter, void* values);

// Adds one fact to a fact object. The letter is a text whose first character
// counts ("d" int64, "i" int32, "n"/"p" double, "l"/"s" zero-terminated text).
// The value is read during the call. 0, or 1 on failure.
int32_t yoladdf(Object* facts, StringHandle label, const void* value, const char* letter);

// What `yolmat`, `yolmatv` and `yolvec` have in common.
struct MatrixOutput {
  StringHandle template_name;  // 339
  StringHandle name;           // 138
  StringHandle label;          // 296, and the header text 267
  const double* values;        // 389
  int32_t column_width;        // 278
  StringHandle row_label;      // 394: label of the row-name column (not for vectors)
};

// An n by n matrix whose rows and columns carry the same names. The names
// (n zero-terminated texts, a null entry gives a null handle) are turned into
// string handles in `handles` (room for n), which the matrix reads for both
// its row and its column keys. 0, or 1 on failure.
int32_t yolmat(Object* matrix, const MatrixOutput& output, int32_t n, const char* const* names,
               StringHandle* handles);

// A square matrix of `rows` rows whose row and column keys come from the key
// descriptor `keys` (given for both). 0, or 1 on failure.
int32_t yolmatv(Object* matrix, const MatrixOutput& output, int32_t rows, void* keys);

// One row of n values whose column names are turned into handles as for
// `yolmat`. The row-name label is not used. 0, or 1 on failure.
int32_t yolvec(Object* matrix, const MatrixOutput& output, int32_t n, const char* const* names,
               StringHandle* handles);
