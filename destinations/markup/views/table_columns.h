// The description of a table's columns and headings for the tagsets: the
// heading tree, the row-header columns, the heading grid and the column
// specifications, as events on the markup document.
#pragma once
#include "destinations/generic/include/adapter/gen_table.h"
#include "host/status.h"

struct Object;

// Writes the description of `table` from its heading grid (rows[0] the
// column headings); the first failing status ends it.
Status markup_table_columns(GenTable* table, Object* document, const TitleGrid& grid);
