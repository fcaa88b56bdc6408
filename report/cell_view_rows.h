// The rows of BI.CELL_VIEW (cell_view_rows.cpp): files the cells of `count`
// rows of the current delivery.
#pragma once
#include "report/include/cell_view.h"

Status cell_view_rows(Object* self, CellViewData* d, uint8_t* rows, int32_t count);

// The value dictionary of a template variable (what 1125 answers), or null
// when there is no variable or it has none.
Object* cell_view_dictionary(const void* variable);
