// What a view writing a data object's columns as variables says of a column:
// its variable's format, and a column whose kind no data set holds. The
// graph view and the report-table view describe their variables so.
#pragma once
#include "destinations/datasets/naming.h"
#include "host/core/attribute.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"

// The variable's format: the column's format text checked (a "$" format on a
// number, or none on a text, is said and dropped) and split, then for a
// number the decimals code read as the table view reads it; a number without
// width or decimals takes 12 and 3.
dsname::Format ds_column_format(Object* strings, const ColumnRecord* c, bool is_numeric);

// A column of a kind a data set cannot hold: said once, naming the output and
// the column; answers st::reported.
Status ds_refuse_column(const OutputInterface& out, const ColumnRecord* c);
