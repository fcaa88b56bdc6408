// The text destinations' table, row and cell levels (GENIO.TABLE, TROW and
// TCELL): each keeps its document's write interface, so that subclasses
// append text without method dispatch, and fields its subclasses use.
#pragma once
#include <cstdint>

#include "destinations/generic/include/text/document.h"
#include "destinations/generic/include/text/text_items.h"

struct GenioTableData {
  WriteInterface* iface;
  int32_t rows_started;
  int32_t data_rows_started;
  int64_t colspec_handle;  // insertion reference of the column list
  ObjectRef part_events;
};

struct GenioTrowData {
  WriteInterface* iface;
  int32_t row_event;
};

struct GenioTcellData {
  Object* owned;     // deleted with the cell
  int32_t value907;  // item 907 of `new`
  WriteInterface* iface;
  textout::OwnedText texts[6];  // 138, 296, 268, 287, 2211, 2660
  int32_t ints[5];              // 3772, 2754, 1989, 2713, 103
};

GenioTableData* genio_table(Object* table);
GenioTrowData* genio_trow(Object* row);
GenioTcellData* genio_tcell(Object* cell);
