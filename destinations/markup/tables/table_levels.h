// Where the markup table, row and cell find their text-output levels: the
// last block of the GENIO class each derives from (found at set-up).
#pragma once
#include "destinations/generic/include/text/tables.h"

GenioTableData* markup_table_level(Object* table);
GenioTrowData* markup_row_level(Object* row);
GenioTcellData* markup_cell_level(Object* cell);
// The GENIO class a markup table class derives from, and its level's offset.
Status markup_genio_parent(const char* name, ClassRecord** parent);
