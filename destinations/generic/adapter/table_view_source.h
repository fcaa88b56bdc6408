// Where GENDOC.TABLE_VIEW finds its parent's records. The root table view
// builds its columns, spanning texts and row values in records of its own;
// these routines read them into the view's `GenTable` once the parent's set-up
// has run, and each row's values before the row is written.
#pragma once
#include "destinations/generic/adapter/table_view.h"
#include "destinations/oda/view.h"

// The parent level's instance data as this view reads it: the root view's,
// then the table the root table view keeps for its subclasses.
struct TableViewParentData {
  ViewData view;
  GenTable* table;
};

// The table of the parent's records, after the parent's set-up (null: the
// output has nothing to show).
Status tv_collect(Object* view, GenTable** out);
// The current row's values into the table's columns.
void tv_refresh_row(Object* view, GenTable* table);
