// The events a markup table sends for its parts: one table of event numbers
// (indexes of the tagset event vocabulary) per kind of table. -1 marks a part
// that the kind writes nothing for; it is still sent and finds no event.
#pragma once
#include <cstdint>

namespace part {
enum Entry : int32_t {
  table,               // the whole table
  colspecs,            // the column descriptions
  colgroup,            // a column group
  colspec_entry,       // one column description
  rowspec,             // a row description
  colspecsep,          // between column descriptions
  cellspec,            // a cell description
  cellspecsep,         // between cell descriptions
  cellspecspan,        // a spanned column of a cell description
  rowspanfillsep,      // before a row-span fill
  rowspanfill,         // a row-span fill
  rowspancolspanfill,  // the fill of a column-spanning cell's row span
  head,
  body,
  foot,
  row,
  data,    // a data cell
  header,  // a header cell
  format,  // a formatted section
  kEntries
};
}  // namespace part

// Item 4119 of table_start: 2 stacked cell, 3 layout, 4 title container,
// 5 footer container, 6 title set-up, 7 footer set-up; anything else an
// ordinary table.
const int32_t* markup_part_events(int32_t table_kind);

// The events of cells, outside any table: a cell's own, its fills and specs.
namespace cellevent {
constexpr int32_t cell_is_empty = 15;
constexpr int32_t colspanfill = 24;
constexpr int32_t data = 32;
constexpr int32_t row = 66;
constexpr int32_t rowspanfill = 67;
constexpr int32_t rowspanfillsep = 92;
constexpr int32_t rowspancolspanfill = 93;
constexpr int32_t colspanfillsep = 94;
constexpr int32_t cellspec = 96;
constexpr int32_t cellspecsep = 97;
constexpr int32_t cellspecspan = 98;
}  // namespace cellevent
