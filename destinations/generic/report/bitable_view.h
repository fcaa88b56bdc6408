// GENDOC.BITABLE_VIEW: writes one table of a report model as document
// events. Its parent BI.CELL_VIEW (report/include/cell_view.h) turns the table's
// rows into cells and drives it: `process_level` (1637) once per cell merges
// the cell's headings into the row and column heading trees, `output_page`
// (1636) writes the table: the notes the model places at the top, left and
// bottom, the box cell, the column headings, the row headings and the data
// cells, whose report-model content is rendered inside the cell. Every use
// of a model element happens inside a local frame of the report client.
#pragma once
#include "host/classes/classes.h"

Status mrkbitv(ClassRequest* request);  // GENDOC.BITABLE_VIEW
