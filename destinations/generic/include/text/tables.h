// The text destinations' table, row and cell levels (GENIO.TABLE, TROW and
// TCELL): each keeps its document's write interface, so that subclasses
// append text without method dispatch, and fields its subclasses use. A
// level follows its GENDOC parent's whole block; a subclass in another module
// finds it from its GENIO class's instance size (genio_level_offset).
#pragma once
#include <cstdint>

#include "destinations/generic/include/text/document.h"
#include "destinations/generic/include/text/text_items.h"
#include "host/classes/classes.h"

struct GenioTableData {
  WriteInterface* iface;
  int32_t rows_started;
  int32_t data_rows_started;
  int64_t colspec_handle;      // insertion reference of the column list; 0 none
  const int32_t* part_events;  // the event numbers of the table's parts (a subclass's table)
};

struct GenioTrowData {
  WriteInterface* iface;
  int32_t row_event;
};

struct GenioTcellData {
  Object* owned;     // deleted with the cell
  int32_t stream;  // item 907 of `new`
  int32_t cell_event;  // the event a subclass's cell sends
  WriteInterface* iface;
  textout::OwnedText texts[6];  // 138, 296, 268, 287, 2211, 2660
  int32_t ints[5];              // 3772, 2754, 1989, 2713, 103
};

// Within this module (the set-ups keep the offsets).
GenioTableData* genio_table(Object* table);
GenioTrowData* genio_trow(Object* row);
GenioTcellData* genio_tcell(Object* cell);

// The offset of a level of type T in an object of a GENIO class, or of a
// class derived from it that adds no instance data: the level is the last
// block of the GENIO class.
template <class T>
int32_t genio_level_offset(const ClassRecord* genio_class) {
  return genio_class->layout->instance_size - static_cast<int32_t>(sizeof(T));
}
template <class T>
T* genio_level_at(Object* object, int32_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + sizeof(Object) + offset);
}
