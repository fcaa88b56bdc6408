// YOL.TABLE_VIEW, the root of every table view: its instance data and the
// routines its sibling files share. The records themselves (ViewTable,
// ViewColumn, ViewTitle) are in yol/include/table_view_records.h, which
// every destination reads.
//
//   table_view.cpp          the class: setup in two passes, process_data, delete
//   table_view_columns.cpp  building the column records, stacks, BEST formats
//   table_view_init.cpp     init_col, merging, column visibility
//   table_view_titles.cpp   spanning header and footer lines
//   table_view_cells.cpp    one row's cells
//   table_view_names.cpp    names of column expressions and their evaluation
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "destinations/oda/include/view.h"
#include "host/classes/classes.h"
#include "host/core/status.h"
#include "yol/include/table_view_records.h"

// The expression variables a row sets, by their handles (made once).
enum class RowVariable { row, col, column, v, val, value, count };

struct TableViewData {
  ViewData view;
  ViewTable table;
  StringHandle row_variables[static_cast<int>(RowVariable::count)];
  uint8_t refused;  // the destination failed a row: it takes no more of them
};

// The table view's data; every class derived from YOL.TABLE_VIEW shares the block.
inline TableViewData* table_view_data(Object* view) { return data_of<TableViewData>(view, view->cls); }

// Messages of table 580 the table view writes.
namespace tvmsg {
constexpr int32_t table = 580;
constexpr int32_t bad_split = 49;
constexpr int32_t wrong_format = 60;
constexpr int32_t no_columns = 61;
constexpr int32_t control_width = 62;
constexpr int32_t macro_unknown = 72;
constexpr int32_t format_unknown = 166;
constexpr int32_t unknown_name = 168;
constexpr int32_t cycle_dropped = 169;
constexpr int32_t cycle_data = 170;
constexpr int32_t nothing_to_show = 171;
constexpr int32_t bad_merge = 173;
}  // namespace tvmsg

// ---- Shared helpers (table_view.cpp) ----
// One export (263) of a template element in the given scopes: flags into
// `flags` (null: not wanted), each request answered in place.
Status tv_export(Object* element, Object** scopes, int32_t scope_count, uint8_t* flags,
                 std::span<AttributeItem> requests);
// A new associative array for expression variables, in the view's pool.
Status tv_new_scope(Object* view, Object** out);
// Sets one variable (id 596) in a scope.
Status tv_set_variable(Object* scope, Object* strings, std::string_view name, AttributeItem value);
Status tv_set_row_variable(TableViewData* d, Object* scope, RowVariable which, AttributeItem value);
Status tv_set_text_variable(Object* scope, Object* strings, std::string_view name, StringHandle text);
// The text of a handle ("" for none).
std::string_view tv_text(Object* strings, StringHandle handle);
// A text handle resolved in the given scopes ("%(name)" variables), copied
// into the view's pool; length 0 for none.
Status tv_resolve_text(Object* view, StringHandle handle, Object** scopes, int32_t scope_count, char** text,
                       int32_t* length);
// One int32 attribute of a style object (0 when it has none).
int32_t tv_style_flag(Object* style_object);
// The session option flags of the view.
uint32_t tv_options(Object* view);
// A zeroed block of the view's pool; null when memory runs out.
void* tv_alloc(Object* view, int64_t size);
// Takes a column off the display order and the stacks and onto `dropped`,
// freeing its expression and its variables.
void tv_drop_column(ViewTable* t, ViewColumn* c);

// ---- Building (table_view_columns.cpp) ----
Status tv_build_columns(Object* view, TableViewData* d);
Status tv_setup_vbest(Object* view, TableViewData* d);
void tv_chain_stacks(ViewTable* t);

// ---- Columns (table_view_init.cpp) ----
Status tv_init_col(Object* view, TableViewData* d, ViewColumn* c, int32_t width_floor);
void tv_set_column_visibility(ViewTable* t, ViewColumn* c);
// The display order: a stack head is in it, stacked members hang from their head.
void tv_unplace(ViewTable* t, ViewColumn* c);  // out of the display order and its stack, position 0
void tv_display_append(ViewTable* t, ViewColumn* c);
void tv_display_insert_after(ViewTable* t, ViewColumn* after, ViewColumn* c);  // after null: first
void tv_stack_append(ViewColumn* head, ViewColumn* c);
ViewColumn* tv_stack_head(ViewColumn* c);
void tv_number_positions(ViewTable* t);
void tv_merge_columns(Object* view, TableViewData* d);

// ---- Spanning lines (table_view_titles.cpp) ----
Status tv_spanning_lines(Object* view, TableViewData* d);

// ---- Rows (table_view_cells.cpp) ----
void tv_process_cells(TableViewData* d);

// ---- Expressions (table_view_names.cpp) ----
// Copies (when asked) and compiles a translation or cell-style list for a
// column; answers the larger of `width` and the widest text the list gives,
// -1 when a copy failed (the list is then empty).
int32_t tv_resolve_list(TableViewData* d, ViewColumn* c, ConditionalList* list, int32_t width, bool copy);
// Resolves and prepares a column's expression; 0x80000000 when the column was
// dropped for a name it cannot use.
Status tv_resolve_expression(TableViewData* d, ViewColumn* c);
// The column's value for the current row through its cache.
Status tv_evaluate(TableViewData* d, ViewColumn* c, ExprResult** result);
// Runs a style object's format_val (1826) for a value: its dynamic
// attributes are evaluated in the scopes, names resolved as the column's.
Status tv_format_val(TableViewData* d, ViewColumn* c, Object* style_object, const AttributeItem& value, Object** scopes,
                     int32_t scope_count);
// Clears every column's evaluation cache.
void tv_reset_cache(ViewTable* t);
