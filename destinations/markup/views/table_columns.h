// The description of a table's columns and headings for the tagsets: the
// heading tree, the row-header columns, the heading grid and the column
// descriptions, as events on the markup document.
#pragma once
#include "destinations/generic/include/adapter/gen_table.h"
#include "host/classes/methods.h"
#include "host/core/status.h"

struct Object;

// Writes the description of `table` from its heading grid (rows[0] the
// column headings); the first failing status ends it.
Status markup_table_columns(GenTable* table, Object* document, const TitleGrid& grid);
// One step of the description by its selector, as MARKUP.TABLE_VIEW answers
// it: write_colspec and header_spec (a column record, an event number, the
// empty flag), write_colspecs (0 every column, else the identifier columns),
// write_ltd_colspecs (first and last column number, an event number) and
// write_allspecs (the heading grid).
Status markup_table_operation(GenTable* table, Object* document, int32_t selector, int32_t count,
                              AttributeItem* items);
