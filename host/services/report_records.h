// The records of a report table that the host's tabulation hands to the
// report views: the crossings of a dimension with their terms (made by the
// crossing generator), and the cell records, one per pair
// of a row crossing and a column crossing, 104 bytes each (the report table's
// attribute 1109; index = row crossing x column crossings + column crossing).
//
// The tabulation fills these records and the views only read them; a view
// checks every count and index it is handed against the array it indexes
// (a record that does not fit answers a status, never a read past the array).
//
// Layouts are fixed by the static_asserts below: the table adapter writes the
// same records that the cell view and the destinations' views read.
#pragma once
#include <cstddef>
#include <cstdint>

struct Object;

// A style a cell or heading carries: its name (the style element to look up)
// and, when one was made, the style object itself.
namespace style_flag {
constexpr uint8_t format_value = 0x01;   // run the style's value formatting on the cell value
constexpr uint8_t from_heading = 0x02;   // take a style merged from a heading (by the cell's style source)
}  // namespace style_flag

constexpr int kStyleNameLength = 32;

struct StyleRecord {
  int16_t name_length;           // 0..kStyleNameLength
  char name[kStyleNameLength];   // blank padding is not part of the name
  uint8_t flags;                 // style_flag
  uint8_t reserved[5];
  Object* style;                 // may be absent
};
static_assert(sizeof(StyleRecord) == 48 && offsetof(StyleRecord, style) == 40);

// The format of a statistic: width, decimals code and the host format handle
// (0: the default numeric format), with the buffer the cell text is written to.
// Decimals codes: below 0 exponent form with -code decimals, 80..90 fixed with
// code - 80 decimals, 98 fixed with 3, 99 the best form; others are decimals.
struct FormatRecord {
  int16_t width;
  int16_t decimals;
  int32_t text_capacity;  // bytes of `text`; at least `width`
  int64_t handle;
  char* text;
};
static_assert(sizeof(FormatRecord) == 24);

// What the table adapter knows of a crossing's value: the name of the value
// column, whether the crossing has any cell, and the class-level columns that
// give its levels.
struct CrossingValue {
  int64_t name;                  // string handle of the value column's name
  const int16_t* level_columns;  // class-level column numbers
  int32_t level_column_count;
  uint8_t no_value;              // nonzero: the crossing has no cell
  uint8_t reserved[3];
};

// Where a cell that takes a heading's style finds it (CrossingCell::style_source).
namespace style_source {
constexpr uint8_t column_heading = 1;
constexpr uint8_t row_heading = 2;
constexpr uint8_t caption = 3;
}  // namespace style_source

// Statistic codes the views treat specially.
namespace statistic {
constexpr int64_t count = 1;
constexpr int64_t count_percent = 2;
constexpr int64_t weighted_count = 30;          // count under a modifier
constexpr int64_t weighted_count_percent = 31;  // count_percent under a modifier
constexpr int64_t probability = 22;
constexpr int64_t probability_two_sided = 23;
}  // namespace statistic

struct CrossingCell {
  int64_t statistic;               // 0 +0  statistic code
  const void* modifier;            // 8 +8  present: the counts are weighted (1, 2 read as 30, 31)
  FormatRecord format;             // 16 +24
  StyleRecord style;               // 40 +48
  const CrossingValue* value;      // 88 +8  may be absent
  uint8_t counts_without_decimals; // 96    counts 1 and 2 are written with no decimals
  uint8_t style_source;            // 97    style_source
  uint8_t group_start;             // 98    nonzero: the record starts a group of records whose rows go together
  uint8_t reserved;
  int32_t rows_written;            // 100   rows the table adapter wrote for the record (multidimensional tables)
};
static_assert(sizeof(CrossingCell) == 104);
static_assert(offsetof(CrossingCell, group_start) == 98 && offsetof(CrossingCell, rows_written) == 100);
static_assert(offsetof(CrossingCell, format) == 16 && offsetof(CrossingCell, style) == 40 &&
              offsetof(CrossingCell, value) == 88 && offsetof(CrossingCell, counts_without_decimals) == 96);

// One element of a crossing: an operator joining terms, or a term.
namespace crossing_element {
constexpr int16_t operator_ = 1;
constexpr int16_t term = 2;
}  // namespace crossing_element

namespace term_type {
constexpr int16_t class_variable = 1;
constexpr int16_t analysis_variable = 2;
constexpr int16_t statistic = 3;
constexpr int16_t other = 4;
constexpr int16_t first_skipped = 5;  // types from here on carry no heading
}  // namespace term_type

// The variable behind a term.
struct CrossingVariable {
  int64_t name;         // string handle of its name
  int16_t level_index;  // from 1 into the cell's level numbers; 0: none
  int16_t reserved[3];
};

struct CrossingTerm {
  int16_t element_kind;   // crossing_element
  int16_t level_count;    // heading levels; the leading element's is the crossing's total
  int16_t type;           // term_type
  int16_t breadth;
  int16_t nesting_depth;
  uint8_t has_following_part;
  uint8_t reserved;
  const CrossingVariable* variable;   // may be absent
  const StyleRecord* label_style;     // may be absent
  const StyleRecord* value_style;     // may be absent
  int64_t label;                      // string handle of its label (0: none)
  const CrossingTerm* const* operator_terms;  // an operator's terms
  int32_t operator_term_count;
  int32_t reserved2;
  void* model_element;                // report-model tables: the term's element (3120), may be absent
  int64_t level_style;                // report-model tables: string handle of its levels' style name (0: none)
};

// A crossing: element 0 leads (its level count is the crossing's total of
// heading levels), elements 1..term_count are its terms and operators.
struct Crossing {
  int16_t term_count;
  int16_t reserved[3];
  const CrossingTerm* const* elements;  // term_count + 1 entries
};
