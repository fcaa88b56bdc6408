// The state a report cell walk reads: the tabulation (or a test) fills it
// with the table's crossings, cells, maps and pending values, and a report
// view reads it level by level. Every level of a view shares one block that
// begins with ReportCellViewState.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "host/classes/classes.h"
#include "host/services/report_crossing_gen.h"
#include "host/services/report_records.h"

struct Pool;

// The report table's options (its attributes 954, 1102, 1100, 1103, 1113,
// 1116, 380, 1101, 1718, 1114, 949, 950, 2674, 2675, 1316).
struct ReportTableOptions {
  int16_t row_layout;            // 954: below 0, spanning class-variable rows
  uint8_t keep_blank_labels;     // 1102
  uint8_t page_break_as_body;    // 1100
  uint8_t heading_in_box;        // 1103
  uint8_t continuation;          // 1101
  uint8_t reserved[2];
  const char* box_text;          // 1113 (null: none)
  const StyleRecord* box_style;  // 1116
  const StyleRecord* table_style;    // 380
  const StyleRecord* missing_style;  // 1718
  const char* missing_text;      // 1114
  const char* const* captions_before;  // 949
  int32_t captions_before_count;
  int32_t captions_after_count;
  const char* const* captions_after;   // 950
  const uint8_t* row_level_flags;      // 2674: one per row crossing; nonzero shares the previous crossing's node
  const uint8_t* column_level_flags;   // 2675: one per column crossing
  int32_t report_number;               // 1316: the report's number in its procedure run (names its cubes)
};

// The template's style records by name ("Data" is 1138).
struct ReportStyles {
  const StyleRecord* data;
  const StyleRecord* before_caption;
  const StyleRecord* after_caption;
  const StyleRecord* header;
  const StyleRecord* footer;
  const StyleRecord* row_header;
};

// A cell value waiting for its place: data row * data columns + data column.
struct ReportPendingValue {
  double value;
  int32_t position;
  int32_t reserved;
};

// What the tabulation knows of a class variable for its level cells.
struct ReportLevelInfo {
  int32_t type;             // value type: 20 character, 5 numeric
  int16_t width;            // of its format
  int16_t decimals;         // a decimals code (see FormatRecord)
  bool multilabel;          // its format is a multilabel format
  std::string_view format;  // its format's name (empty: none)
  double value;             // a numeric level's raw value
};

// Label texts by string handle, and a class variable's level text; what the
// tabulation knows of the variable (when it says: false or absent, the level
// cells are text cells without format items).
struct ReportTexts {
  std::string_view (*label)(const void* context, int64_t handle);
  std::string_view (*level)(const void* context, int16_t level_index, int64_t level_number);
  const void* context;
  bool (*level_info)(const void* context, int16_t level_index, int64_t level_number, ReportLevelInfo* out);
};

struct ReportCellViewState {
  Object* adapter;               // the destination adapter that made the view
  Object* document;              // the adapter's document (its 765)
  int32_t new_file_mode;         // the adapter's 559
  uint8_t has_page;              // the dimensions present
  uint8_t has_row;
  uint8_t skip;                  // output_page writes nothing, only empties the trees
  uint8_t reserved;
  ReportTableOptions options;
  ReportStyles styles;
  ReportTexts texts;
  CrossingList page, rows, columns;      // the crossings of each dimension
  const Crossing* page_crossing;         // the current page's crossing
  const CrossingCell* cells;             // row crossing * column crossings + column crossing
  int32_t cell_count;
  int32_t data_rows;
  int32_t data_columns;
  int32_t reserved2;
  const int32_t* row_map;                // data_rows entries: data row -> row crossing
  const int32_t* column_map;             // data_columns entries: data column -> column crossing
  const int16_t* column_widths;          // data_columns entries
  int32_t level_count;                   // class variables
  const int64_t* levels;                 // the current cell's level numbers
  const ReportPendingValue* pending;     // in position order
  int32_t pending_count;
  int32_t pending_index;                 // advanced by next_cell
  Pool* page_pool;
  Object* style;                         // the destination's style: style elements by name (may be absent)
  Object* string_manager;                // for the lookups (may be absent)
};

// One visit of the cell walk: the cell and its level numbers.
struct ReportCellVisit {
  int32_t cell;
  std::span<const int64_t> levels;
};
