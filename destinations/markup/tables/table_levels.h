// What the markup table, row and cell share: where each finds its
// text-output level (the last block of the GENIO class it derives from,
// found at set-up), the shape of their methods, and how they walk the
// table's columns.
#pragma once
#include <span>

#include "destinations/generic/include/engine/table_section.h"
#include "destinations/generic/include/text/tables.h"

GenioTableData* markup_table_level(Object* table);
GenioTrowData* markup_row_level(Object* row);
GenioTcellData* markup_cell_level(Object* cell);
// The GENIO class a markup table class derives from.
Status markup_genio_parent(const char* name, ClassRecord** parent);

// A call's items as one span (none for a negative count).
inline std::span<AttributeItem> markup_items(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(count > 0 ? count : 0)};
}

// A column still covered by a cell of an earlier row (its span not yet
// over: the generic table's own test).
inline bool markup_covered(const ColumnSpec* c) { return c && c->pending_rows != 0 && c->pending_rows < c->row_span; }

// Steps c over the columns of the cell that started there (at least one),
// calling `each` once a column; the first failure ends it.
template <class Each>
Status markup_over_span(ColumnSpec*& c, Each each) {
  const int32_t span = c->col_span > 1 ? c->col_span : 1;
  for (int32_t k = 0; k < span && c; ++k, c = c->next_in_list)
    if (Status s = each(); failed(s)) return s;
  return 0;
}
