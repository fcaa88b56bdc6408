// TEMPLATE.COLUMN: one column of a table template: the base element's
// attributes and flags, a text (attribute 1811) and an optional compiled
// expression (attribute 283). The column's own section of the template stream
// follows the base section:
//
//   613 int64 1
//   1811 int16 string index                 when the column has attribute 1811
//   283  int32 total, int32 piece count n,  when it holds a compiled expression
//        n x (int32 length, bytes)          the pieces concatenated are the
//                                           expression's stored image (its first
//                                           word is the image's length)
//   614
#pragma once
#include <cstdint>

#include "host/parsing/expressions.h"
#include "yol/include/template_element.h"

// The instance data: the base block and the column's expression. The
// expression word is the column's own: `delete` frees the tree.
struct ColumnData : TemplateData {
  ExprNode* expression;
};

// The column's data block.
inline ColumnData* column_data(Object* column) { return static_cast<ColumnData*>(template_data(column)); }
