// GENDOC.TABLE_VIEW, the table view every text destination derives from: it
// turns one table output object into document events. The table opens on the
// first row (`startup`): column descriptions, the heading grid of column
// headings and spanning headers, then one row event and one cell (or stacked
// cell) per value; the view's deletion closes the table with the footers.
//
// What the view reads of its parent, the root table view, is gathered into the
// records below once the parent's set-up has built its columns (`GenTable`,
// `GenColumn`, `GenSpan`), and each row's values are read into them before the
// row is written (table_view_source.cpp). Subclasses (the HTML, markup, RTF
// ... table views) read the same records.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "yol/include/string_manager.h"

// Texts of one column fetched once from the string manager.
struct ColumnTextCache {
  bool filled;
  std::string_view name, label, label_text;
  std::string_view texts[4];  // 2982 to 2985
  std::string_view format_name;  // blanks removed on both sides
};

// One printed column (a visible column, or a further value of a stack).
struct GenColumn {
  int32_t position;  // among the visible columns, from 1
  // Heading.
  std::string_view header;
  Object* header_style;
  Object* header_object;
  int32_t header_flag;  // the header object's 1217 is set: send it as 2348
  Object* header_template;
  char header_justification;  // 0: none
  bool header_justification_source;  // it came from 2343
  bool header_as_is;
  int32_t header_split;
  bool header_split_suppressed;
  // The current row's value.
  std::string_view value;
  const void* raw;
  int32_t raw_length;
  int32_t value_type;  // 1 and 20 text, 2 3 13 int32, 4 int64, 5 double
  int32_t format_width;
  int32_t decimals;    // the decimals code
  std::string_view format_name;  // 32 blank-padded characters
  int32_t col_width, column_width, column_width_second, break_level, view_template_byte, continue_above;
  // Data cells.
  Object* data_style;
  Object* data_object;
  int32_t data_flag;
  Object* column_template;
  Object* column_kept_object;
  char justification;
  bool justification_source;  // it came from 2343
  char vertical_justification;  // 0: none
  StringHandle name, label, label_text, texts[4];
  // Flags.
  bool identifier, print_header, keep_centred, fixed, merge_next, merge_previous;
  GenColumn* next;        // the next visible column
  GenColumn* stack_next;  // the next value of this column's cell
  GenColumn* merge_before;  // the columns before and after in the merge order
  GenColumn* merge_after;
  ColumnTextCache cache;
  void* source;  // the parent's record
};

// One spanning header or footer.
struct GenSpan {
  std::string_view text;  // empty: not shown
  int32_t first, last;    // column positions
  GenSpan* previous;
  GenSpan* next;
  Object* templ;
  Object* style;
  Object* object;  // 1824 of its template
  int32_t object_flag;
  int32_t header_split;
  bool header_split_suppressed;
  char justification;
  bool as_is;
  uint8_t caption_bits;  // 0x40 full-width header row, 0x80 full-width footer row
};

namespace spancaption {
constexpr uint8_t header_row = 0x40;
constexpr uint8_t footer_row = 0x80;
}  // namespace spancaption

struct GenTable {
  GenColumn* first;       // the first visible column
  int32_t visible_count;
  int32_t data_columns;   // columns of the data object (0: nothing to show)
  GenSpan* headers_first;
  GenSpan* headers_last;
  GenSpan* footers_first;
  GenSpan* footers_last;
  Object* table_template;
  Object* strings;
  void* string_set;
  Object* style_source;
  Object* adapter;
  void* table_record;
  Object* table_style;
  Object* table_object;  // 1824 of the table template
  int32_t table_object_flag;
  uint8_t table_flags[16];  // the table template's flags (JUSTIFY keeps "C" for numbers)
  char control_value;       // the current row's control character, 0 without one
  StringHandle texts[4];    // 2982 to 2985
  StringHandle table_summary;
};

// The title grid of one `stack_titles` call: rows from the lowest (row 1, the
// column headings) up; each row a cell per visible column.
namespace titlecell {
constexpr int32_t empty = 0;
constexpr int32_t heading = 1;
constexpr int32_t spanning = 2;
constexpr int32_t covered = 3;  // covered by the cell above
constexpr int32_t hole = 4;     // a marked hole
}  // namespace titlecell

struct TitleCell {
  const void* owner;   // a GenColumn (owner_kind 1) or a GenSpan (2), or none
  int32_t owner_kind;
  int32_t kind;        // titlecell
  int32_t row_span;
};
using TitleRow = std::vector<TitleCell>;
struct TitleGrid {
  std::vector<TitleRow> rows;  // rows[0] is row 1
};


struct GenTableViewData;
GenTableViewData* gen_table_view_data(Object* view);
GenTable* gen_table(Object* view);

// The set-up of GENDOC.TABLE_VIEW (package "gendoc", class "table_view").
Status mrktbvl(ClassRequest* request);
