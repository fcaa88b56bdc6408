// Where GENDOC.TABLE_VIEW finds its parent's records: the root table view
// (YOL.TABLE_VIEW) keeps the table, its columns and spanning lines in the
// shared view records (yol/include/table_view_records.h). Once its set-up has
// finished them, they are read into the view's `GenTable`; each row's values
// are read into its columns before the row is written.
#pragma once
#include "destinations/generic/include/adapter/gen_table.h"
#include "destinations/oda/include/table_view.h"

// The view's table from the parent's records, in the view's pool, once the
// parent's set-up is complete (null before, or when the output has nothing to
// show). 0x80000803 when the pool has no room.
Status tv_collect(Object* view, GenTable** out);
// The current row's values into the table's columns.
void tv_refresh_row(Object* view, GenTable* table);
