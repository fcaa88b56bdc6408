// The records of a table view that every destination's table view reads: the
// table (`ViewTable`, "YoSt"), one record per column (`ViewColumn`, "YoSc")
// and one per spanning header or footer line (`ViewTitle`). YOL.TABLE_VIEW of
// the root destination module fills them; a concrete view's `format_row`
// reads them and writes the row in its destination's terms. One definition
// serves every destination; a view that needs fields of its own per column or
// per line appends them by setting `column_record_size` or `title_record_size`
// before the first set-up (its records then begin with these).
//
// The column definitions of a table template are the records of its column
// list (attribute 605, `TableNameList` of yol/include/template_table.h). A
// definition's fields are read from a `NameListRecord` as follows:
//   compiled expression      NameListRecord::expression
//   stack-group key          NameListRecord::second (the first name of the
//                            parenthesised group the column stood in)
//   template column's name   NameListRecord::name
//   data column it applies   NameListRecord::label (the column's data name,
//   to                       already made a valid name; for a kind-2 column
//                            without one, its own name)
//   template column object   NameListRecord::element
//   kind                     NameListRecord::column_kind: 0 ordinary, 1
//                            generic, 2 only a data column naming no
//                            template column of its own
// The stack-chaining list (608) pairs two stack keys per record: `name` and
// `second`.
//
// Cell texts are the data as it is: each destination escapes them for its
// own format.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/parsing/expressions.h"
#include "host/formats/format_values.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/data_records.h"
#include "yol/include/string_manager.h"
#include "yol/include/template_element.h"
#include "yol/include/template_table.h"

struct ViewTable;

// Flag bits of a template column (bit numbers of its flag area, as the
// column's `export_interface` fills `ViewColumn::flags`).
namespace colbit {
constexpr int32_t shown = 2;            // PRINT (421)
constexpr int32_t header = 6;           // PRINT_HEADERS (249)
constexpr int32_t identifier = 7;       // ID (102): an identifier column
constexpr int32_t justify = 22;         // JUSTIFY (254): justify the cell
constexpr int32_t generic = 26;         // GENERIC (253)
constexpr int32_t fixed = 47;           // PREFORMATTED (252): the "Fixed" style elements
constexpr int32_t merge_next = 53;      // MERGE (258)
constexpr int32_t blank_dups = 56;      // BLANK_DUPS (260)
constexpr int32_t merge_previous = 57;  // PRE_MERGE (259)
constexpr int32_t defer_format = 64;    // DATA_FORMAT_OVERRIDE (2241): the data's best format wins
constexpr int32_t repeated_text = 76;   // BLANK_INTERNAL_DUPS (3033): blank a repeated formatted text
}  // namespace colbit

// Flag bits of a table template.
namespace tablebit {
constexpr int32_t header_lines = 6;     // PRINT_HEADERS (249)
constexpr int32_t dup_cascade = 19;     // CLASSLEVELS (594)
constexpr int32_t footer_lines = 21;    // PRINT_FOOTERS (585)
constexpr int32_t justify_all = 22;     // JUSTIFY (254)
constexpr int32_t data_order = 23;      // ORDER_DATA (591)
constexpr int32_t data_labels = 25;     // USE_NAME (587): the data name is the label
constexpr int32_t defer_format = 64;    // DATA_FORMAT_OVERRIDE (2241)
}  // namespace tablebit

// Flag bits of a header, footer or column-header template.
namespace titlebit {
constexpr int32_t shown = 2;            // PRINT (421)
constexpr int32_t fixed = 47;           // PREFORMATTED (252)
constexpr int32_t repeat = 14;          // REPEAT (576): one line per visible column
}  // namespace titlebit

// BEST strategies sent to the data object (337).
namespace beststrategy {
constexpr int32_t none = 0;
constexpr int32_t max_abs = 1;
constexpr int32_t max = 2;
constexpr int32_t min_max = 3;
constexpr int32_t min_max_decimals = 4;
constexpr int32_t compromise = 5;
}  // namespace beststrategy

// Evaluation cache of an expression column for the current row.
namespace evalstate {
constexpr int32_t none = 0;
constexpr int32_t number = -1;
constexpr int32_t text = 1;
constexpr int32_t resolving = 999;  // guards against a column that refers to itself
}  // namespace evalstate

// Merge marks of a column that shows its text in a neighbour's cell.
namespace mergemark {
constexpr int32_t into_previous = -1;
constexpr int32_t into_next = -2;
}  // namespace mergemark

constexpr int32_t kFormatNameSize = 32;

struct ViewColumn {
  char eye[4];  // "YoSc"
  int32_t position;  // 0 hidden or merged, -1 not placed yet, else its place among the visible columns
  ViewTable* table;
  ViewColumn* next;  // column order
  ViewColumn* previous;
  ViewColumn* display_next;  // display order (stack heads only)
  ViewColumn* display_previous;
  ViewColumn* stack_next;  // columns shown one above the other in one cell
  ViewColumn* stack_previous;
  ViewColumn* dropped_next;  // the table's dropped list
  int32_t panel;             // set by concrete views; 0 unused
  int32_t dropped;           // 1 while on the dropped list

  // The value.
  const ColumnRecord* data_column;  // null for a computed column
  int32_t value_offset;
  int32_t value_type;  // coltype; a computed column 5 or 20
  int32_t value_width;
  Object* column_template;
  StringHandle definition_name;
  StringHandle data_name;
  StringHandle stack_key;
  int32_t generic;  // filled from a generic definition

  // Expressions (computed columns).
  ExprNode* expression;
  ExprNode* second_expression;
  int32_t expression_resolved;
  int32_t expression_state;  // evalstate
  int32_t expression_slot;   // index into ViewTable::expression_results, -1 none
  Status expression_status;

  Object** scopes;  // [0] the column's own variables, [1] the data column's scalars when it has some, then the table's
  int32_t scope_count;
  uint8_t flags[kFlagAreaSize];  // the template column's flags (colbit)
  uint8_t alternative_justification;  // the justification was not given and is the type's default

  // Formatting.
  char format_name[kFormatNameSize + 1];  // blank padded
  int32_t format_width;
  int32_t format_decimals;
  int64_t format_handle;  // -1 none
  int32_t width;
  int32_t decimals;
  int32_t best_strategy;  // beststrategy
  double fuzz;  // not negative
  int32_t fuzz_on;
  char justification;  // 'C', 'D', 'L' or 'R'
  int8_t vertical_justification;
  char fill_character;  // 0 none
  StringHandle label;

  // Styles.
  Object* data_style;
  Object* style_object;  // 1824 of the template column
  int32_t style_flag;    // 1217 of the style object
  Object* header_template;
  Object* header_style;
  Object* header_object;
  int32_t header_flag;
  Object* cell_style;    // chosen for the current cell
  Object* cell_object;

  // Header.
  StringHandle header_handle;
  char* header_text;
  int32_t header_length;

  // Lists.
  ConditionalList translations;
  ConditionalList table_translations;
  ConditionalList cell_styles;
  ConditionalList table_cell_styles;

  // The cell of the current row.
  char* cell_buffer;
  int32_t cell_width;
  const char* cell_text;  // the buffer, or the value in place
  int32_t cell_length;    // 0: blanked
  int32_t copy_flag;      // 1 when the column has a buffer of its own
  char* string_buffer;    // type 66: the text of the handle
  int32_t has_format;     // the format request is used
  FormatRequest format_request;
  double number;           // the current numeric value
  const char* value_text;  // the current text value
  int32_t value_length;
  int32_t value_is_text;

  // Duplicate suppression.
  int32_t compare_flag;
  char* previous_value;    // texts: the previous value, first byte 0 for none
  double previous_number;  // numbers: starts missing
  int32_t previous_length;
  char* previous_text;     // formatted-text suppression
  int32_t suppressed;

  // Merging.
  int32_t merge_mark;   // mergemark for a merged column; the widened width for the column that shows it
  char* merge_buffer;   // the widened cell of the column that shows a merge
  int32_t space_next;   // 280, -1 unset
  int32_t space_previous;  // 281, -1 unset
  // Template values the root view only copies for the destinations' views.
  int32_t break_level;     // 0 unset
  int32_t column_width;    // -1 unset
  int32_t column_width_second;    // -1 unset
  int32_t continue_above;    // 0 unset
  int32_t view_template_byte;     // a byte; -1 unset
  StringHandle texts[4];  // 2982 to 2985
  // What the header template says of the heading cell.
  char header_justification;           // 273, or 2343 when 273 is not given; 0 none
  uint8_t header_justification_source;  // 1: it came from 2343
  uint8_t header_as_is;                  // the header template is PREFORMATTED
};

struct ViewTitle {
  int32_t footer;  // 0 header, 1 footer
  int32_t spans_all;
  StringHandle texts[3];  // main text and its two variants
  StringHandle first_name;  // 440
  StringHandle last_name;   // 458
  ViewColumn* first;
  ViewColumn* last;
  Object* style;
  Object* style_object;
  int32_t style_flag;
  char* text;
  int32_t length;
  char justification;
  uint8_t alternative_justification;
  uint8_t flags[kFlagAreaSize];  // titlebit
  ViewTitle* next;
  ViewTitle* previous;
};

struct ViewTitleList {
  ViewTitle* first;
  ViewTitle* last;
  int32_t count;
  int32_t spanning;  // lines that span the whole table
};

struct ViewTable {
  char eye[4];  // "YoSt"
  int32_t setup_state;  // 0 new, -1 after the first set-up, 1 after the second
  Object** scopes;  // [0] the table's own variables, then the interface's scope objects
  int32_t scope_count;
  ViewColumn* columns_first;
  ViewColumn* columns_last;
  ViewColumn* visible_first;
  ViewColumn* visible_last;
  int32_t visible_count;
  ViewColumn* dropped;

  ColumnRecord* data_columns;
  int32_t data_column_count;
  int32_t row_length;

  // The table template's members.
  StringHandle name;
  StringHandle label;
  StringHandle style_name;  // 380
  StringHandle control_name;  // 600
  const TableNameList* definitions;  // 605
  const TableNameList* header_list;  // 603
  const TableNameList* footer_list;  // 604
  const TableNameList* stack_chains;  // 608
  const TableNameList* row_list;      // 606, kept for the concrete views
  const TableNameList* cell_list;     // 607, kept for the concrete views
  Object* style_object;               // 1824
  ConditionalList translations;  // 629
  ConditionalList cell_styles;   // 632
  uint8_t flags[kFlagAreaSize];  // tablebit

  ViewTitleList header_lines;
  ViewTitleList footer_lines;
  int32_t merge_count;
  Object* table_style;
  Object* style;  // the destination's style, null when it has none

  Object* self;  // the view
  Callable* row_routine;  // format_row (767) of the view's class, found once
  ClassRecord* row_context;
  int32_t column_record_size;  // 0: sizeof(ViewColumn)
  int32_t title_record_size;   // 0: sizeof(ViewTitle)
  int32_t expressions_ready;
  int32_t row_number;  // the row's number; format_row sees it plus one
  uint8_t* current_row;
  ExprResult* expression_results;
  int32_t expression_count;
  const ColumnRecord* control_column;
  int32_t justify_all;
  int32_t dup_cascade;
  int32_t has_duplicates;
  int32_t raw_values;    // set by subclasses
  int32_t all_columns;   // set by subclasses
  int32_t plain_layout;  // set by subclasses
  int32_t panel_number;  // set by subclasses
  int32_t no_stacking;   // set by subclasses: columns are never stacked
};
