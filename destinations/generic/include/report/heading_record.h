// One heading of a report table's row or column heading tree: the data of
// each tree node (GENDOC.REPORT_NODE's node_value) and of the heading scratch
// entries, 64 bytes. A destination's report view reads them to write its own
// form of the headings.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/services/report_records.h"

namespace heading_kind {
constexpr uint32_t group = 0;        // a node that gathers others; never written
constexpr uint32_t class_level = 1;  // one level of a class variable
constexpr uint32_t label = 2;        // a term's label
}  // namespace heading_kind

namespace heading_flag {
constexpr uint8_t blank_label = 0x01;
constexpr uint8_t spanning = 0x02;   // a spanning row made by the row layout pass
}  // namespace heading_flag

// The level index of a filler that the row layout pass adds after a spanning
// row's label: its text is one blank.
constexpr int16_t kRowFillerLevel = 32767;

struct HeadingRecord {
  uint32_t kind;                 // heading_kind
  int32_t depth_span;            // levels beyond its own it covers across the dimension
  const CrossingTerm* term;
  uint32_t breadth;              // data rows or columns beneath it
  int16_t level_index;           // from 1 into the cell's level numbers; 0: none
  uint16_t term_position;        // the term's place in the crossing, from 1
  const StyleRecord* style;      // the label's style, or a level's value style
  int32_t crossing_index;        // row crossing, or -1 in the column direction
  int32_t operator_position;     // the term's place in its operator's terms, from 1; 0: none
  int64_t label;                 // label handle (a blank label: the variable's name); a level: its number
  uint8_t placeholder;           // the heading occupies no text cell of its own
  uint8_t flags;                 // heading_flag
  uint8_t reserved[14];
};
static_assert(sizeof(HeadingRecord) == 64);
static_assert(offsetof(HeadingRecord, label) == 40 && offsetof(HeadingRecord, placeholder) == 48);

// A class variable's label that has levels below it (a row filler is not one).
inline bool heading_is_class_label(const HeadingRecord& r) {
  return r.kind == heading_kind::label && r.term && r.term->type == term_type::class_variable && r.level_index != 0 &&
         r.level_index != kRowFillerLevel;
}
