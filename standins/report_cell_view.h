// REPORT.CELL_VIEW: the report cell walk, as the report views see it.
// It computes no tabulation: the tabulation (or a test) fills the state
// below with the table's crossings, cells, maps and pending values, and
// `report_cell_view_page` drives the view through one page: `process_level`
// (1637) once per visited cell, then `output_page` (1636).
//
// Methods: `setup` (733) checks the state's counts and arrays; `next_cell`
// (3335) advances the pending value; `fail_over` (1634) calls item 0's
// selector on item 1's receiver with the remaining items; `make_room`
// (1145) has nothing to free here and answers 0. 1636 and 1637 are the
// subclass's.
//
// Every level of a view shares one block: a subclass's block begins with
// ReportCellViewState.
#pragma once
#include <span>

#include "host/classes/classes.h"
#include "host/services/report_cell_view.h"

Status report_cell_view_setup(ClassRequest* request);  // REPORT.CELL_VIEW

// The state of a view of a class derived from REPORT.CELL_VIEW.
ReportCellViewState* report_cell_view_state(Object* view);

// One page: 1637 for every visit (a cell index outside the cells, or levels
// longer than the level count, fail before the call), then 1636.
Status report_cell_view_page(Object* view, std::span<const ReportCellVisit> visits);

// The state's counts checked against its arrays: st::bad_item and one log
// line for the first that does not fit.
Status report_cell_view_check(const ReportCellViewState& state);
