// RTF.TABLE: writes the whole table at its end (table.cpp).
#pragma once
#include "destinations/rtf/tables/row_cells.h"

// The table's rows (made on first use); null for a table of another kind.
RtfRowSpool* rtf_table_spool(Object* table);
// Adds an ended row to the table's rows (the table writes them at its end).
Status rtf_table_add_row(Object* table, const RtfSpoolRow& row);
// A paragraph's or caption's table of one cell: its column takes the width
// of the page.
void rtf_table_full_width(Object* table);
// What a cell of one column reckons it needs (twips): the column is at
// least as wide when the engine could not measure it.
void rtf_table_note_width(Object* table, int32_t first_column, int32_t span, int32_t width);
// The width a text needs in a font of `half_points` (an average character
// width), its longest line counted between the engine's line breaks.
int32_t rtf_text_width(std::string_view text, int32_t half_points);
