// The headings a crossing implies, read from its terms: how many heading
// levels it takes in its dimension, and the heading entries of one cell
// (a label entry per term, and a level entry after each class variable with
// levels) that the heading tree merges.
//
// Every count and index the tabulation hands over (term counts, level
// indexes, the entries' room) is checked: one out of range answers
// st::bad_item after one log line, and nothing is read past its array.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "destinations/generic/report/heading_record.h"
#include "host/core/status.h"

enum class HeadingDirection { row, column };

// A label's text by its handle (what the string manager answers).
using LabelText = std::function<std::string_view(int64_t handle)>;

// The heading levels of a crossing: for each term (type below 5) in the
// column dimension, 1 for a non-blank label and 1 more for a class
// variable's levels; in the row dimension a class variable counts 1 when its
// label is non-blank, blank labels are kept, or it has levels, and any other
// term 1 when its label is non-blank or blank labels are kept.
Status report_heading_levels(const Crossing& crossing, HeadingDirection direction, bool keep_blank_labels,
                             const LabelText& label_text, int32_t* levels);

struct HeadingEntries {
  int32_t count = 0;         // entries written
  int32_t placeholders = 0;  // of them, labels that occupy no cell
};

// Fills `out` (cleared first) with the heading entries of one cell of the
// crossing. `crossing_index` goes into every entry (the row crossing, or -1
// in the column direction); `levels` are the cell's level numbers by level
// index. A blank label keeps the variable's name and becomes a placeholder;
// in the row direction a class variable's label before its levels is one too.
Status report_heading_entries(const Crossing& crossing, HeadingDirection direction, int32_t crossing_index,
                              std::span<const int64_t> levels, const LabelText& label_text,
                              std::span<HeadingRecord> out, HeadingEntries* result);

// The one status and log line of a count or index the tabulation handed over
// that does not fit its array.
Status report_out_of_range(std::string_view what);
