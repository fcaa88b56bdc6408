// The line-printer matrix printer: a numeric matrix with optional row, column
// and right labels and a title, printed on the procedure output in panels of
// as many columns as fit on a line, with a heading line on each panel and
// page, centred when the host centres. The title routines keep up to ten
// centred title lines per task and print them at the top of each page.
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct MatrixPrintRequest;
struct MatrixPrintState;

// Fixed-width label texts `stride` apart (0: the width). A label ends early at
// a NUL; nothing past the count of labels is read.
struct LabelArray {
  const char* texts;
  int32_t width;
  int32_t stride;
};

using ValueFn = double (*)(const MatrixPrintRequest* r, int32_t row, int32_t column);
using CellFn = void (*)(const MatrixPrintRequest* r, int32_t row, int32_t column, int32_t width);
using RowLabelFn = void (*)(const MatrixPrintRequest* r, int32_t row, int32_t width);
using ColumnLabelFn = void (*)(const MatrixPrintRequest* r, int32_t column, int32_t width);
using TitleFn = const char* (*)(const char* text);

struct MatrixPrintRequest {
  int32_t rows;
  int32_t columns;
  const double* values;
  int32_t shape;        // 0/'r', 'c', 'd', 's', 'l'/'t', 'u' (zpmval)
  int32_t leading;      // 0: the column count ('c': the row count)
  ValueFn value_fn;     // null: zpmval
  CellFn cell_fn;       // null: the printer formats each value
  int32_t width;        // 0: chosen; else |width|, at most 32
  int32_t gap;          // 0: 2; negative: 0
  int32_t extra_limit;  // 0: 4; negative: 0
  int32_t grouping;     // n: a blank line before every group of n rows
  const int32_t* codes;  // per-column format codes, or null
  LabelArray row_labels;
  RowLabelFn row_fn;     // null: zpmrow
  LabelArray column_labels;
  ColumnLabelFn column_fn;  // null: zpmcol
  const char* corner;
  TitleFn title_fn;     // null: zptitx
  int32_t title_lines;  // used with a title function
  const char* title;
  LabelArray right_labels;
  char format;          // 'q' 'b' 'e' 'c' 'p' 'f'
  bool flag_a, flag_h, flag_s, flag_u;
  int32_t out_margin;   // out: the first panel's left margin
  int32_t out_width;    // out: the first panel's printed width
  MatrixPrintState* state;
};

// The labels zpmat hands to the request.
struct ZpmatLabels {
  const char* rows;
  int32_t row_width;
  int32_t row_stride;
  const char* columns;
  int32_t column_width;
  int32_t column_stride;
  const char* right;
  int32_t right_width;
  int32_t right_stride;
};

// Fills a request from the options text (first character the shape; then
// the format letter, the first of "qbecpf", 'f' without one; the flags 'a',
// 'h', 's', 'u'; 'd' double spacing) and prints it.
Status zpmat(const double* values, int32_t rows, int32_t columns, int32_t leading, const char* options, int32_t width,
             const int32_t* codes, const ZpmatLabels& labels, const char* corner, const char* title);
// The printing engine; 0 at once for a matrix without rows or columns.
Status zpmat2(MatrixPrintRequest* r);

// The engine's parts, each usable on its own.
double zpmval(const MatrixPrintRequest* r, int32_t row, int32_t column);
void zpmrow(const MatrixPrintRequest* r, int32_t row, int32_t width);
void zpmcol(const MatrixPrintRequest* r, int32_t column, int32_t width);
void zpmhead(const MatrixPrintRequest* r);
double zpmsmal(int32_t width, int32_t code);
int32_t bound(int32_t low, int32_t value, int32_t high);
int32_t wzstmax(const char* labels, int32_t width, int32_t stride, int32_t count);
char wzstopt(const char* text, int32_t length, const char* set, int32_t set_length, char fallback);
int32_t zcenter(int32_t width);

// Titles of the task: split (at most ten lines) and kept, then printed.
int32_t zptiti(int32_t flags, const char* text);
const char* zptitx(const char* text);
int32_t zptitle(const char* text);
