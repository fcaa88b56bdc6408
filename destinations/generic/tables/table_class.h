// The set-up of GENDOC.TABLE and the routines its class table binds from the
// sibling files (the section, row and cell events).
#pragma once
#include "destinations/generic/include/tables/table_data.h"

Status gentable(ClassRequest* request);

#define GENTABLE_EVENT(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)
GENTABLE_EVENT(gentable_head_start);
GENTABLE_EVENT(gentable_head_end);
GENTABLE_EVENT(gentable_body_start);
GENTABLE_EVENT(gentable_body_end);
GENTABLE_EVENT(gentable_foot_start);
GENTABLE_EVENT(gentable_foot_end);
GENTABLE_EVENT(gentable_row_start);
GENTABLE_EVENT(gentable_row_end);
GENTABLE_EVENT(gentable_cell_start);
GENTABLE_EVENT(gentable_cell_end);
GENTABLE_EVENT(gentable_table_end);
GENTABLE_EVENT(gentable_find_row);
GENTABLE_EVENT(gentable_modify_row);

// Releases what the table holds of its rows, cells and columns (each once).
Status gentable_release_held(GenTableData* t);
// Points the section measuring at the collected rows.
void gentable_section_data(GenTableData* t);
