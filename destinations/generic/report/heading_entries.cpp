// Headings of a crossing: see heading_entries.h.
#include "destinations/generic/report/heading_entries.h"

#include <cstring>
#include <string>

#include "host/core/log.h"

namespace {
// Turns a crossing's terms into heading level counts and heading records. Both public walks first
// check the elements, then go through terms 1 to term_count with the same filter, so that they
// agree on which terms give headings. Label text is looked up only to decide whether a label is
// blank, meaning empty or all spaces; the records keep handles. A count or index that does not fit
// ends the walk through report_out_of_range.
bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Reader::term in heading_spans.cpp skips by the same type limit; the two must agree, or its entry
// index drifts from the records written here.
bool heading_term(const CrossingTerm* e) {
  return e->element_kind == crossing_element::term && e->type < term_type::first_skipped;
}

// A term without a variable answers 0, which callers read as having no levels.
int16_t level_index_of(const CrossingTerm* e) { return e->variable ? e->variable->level_index : 0; }

// The crossing's elements 1..term_count, each present.
Status check_elements(const Crossing& crossing) {
  if (crossing.term_count < 0 || (crossing.term_count > 0 && !crossing.elements))
    return report_out_of_range("a crossing's term count");
  // Starts at 0 because operator_position reads the element before term 1. Null elements pass only
  // with a term count of 0.
  for (int32_t i = 0; i <= crossing.term_count && crossing.elements; ++i)
    if (!crossing.elements[i]) return report_out_of_range("a crossing's element");
  return 0;
}

// The term's place in the operator before it, from 1 (1 when the operator
// lists no terms or not this one); 0 when no operator stands before it.
int32_t operator_position(const Crossing& crossing, int32_t i) {
  // Needs i of at least 1. After an operator listing A and B, term B gives 2, and an unlisted C
  // gives 1.
  const CrossingTerm* before = crossing.elements[i - 1];
  if (before->element_kind != crossing_element::operator_) return 0;
  for (int32_t k = 0; k < before->operator_term_count && before->operator_terms; ++k)
    if (before->operator_terms[k] == crossing.elements[i]) return k + 1;
  return 1;
}
}  // namespace

Status report_out_of_range(std::string_view what) {
  host_log_error("Report table: " + std::string(what) + " is out of range.");
  return st::bad_item;
}

Status report_heading_levels(const Crossing& crossing, HeadingDirection direction, bool keep_blank_labels,
                             const LabelText& label_text, int32_t* levels) {
  *levels = 0;
  if (Status s = check_elements(crossing)) return s;
  for (int32_t i = 1; i <= crossing.term_count; ++i) {
    const CrossingTerm* e = crossing.elements[i];
    if (!heading_term(e)) continue;
    const bool labelled = !blank(label_text(e->label));
    const bool has_levels = e->type == term_type::class_variable && level_index_of(e) != 0;
    // A class variable with a label and levels counts 2 in a column, where each has its own level,
    // but 1 in a row, where they share one.
    if (direction == HeadingDirection::column)
      *levels += (labelled ? 1 : 0) + (has_levels ? 1 : 0);
    else
      *levels += labelled || keep_blank_labels || has_levels ? 1 : 0;
  }
  return 0;
}

Status report_heading_entries(const Crossing& crossing, HeadingDirection direction, int32_t crossing_index,
                              std::span<const int64_t> levels, const LabelText& label_text,
                              std::span<HeadingRecord> out, HeadingEntries* result) {
  *result = {};
  // Fields not set below, such as depth_span, stay 0, and the flags are or-ed onto this zero.
  if (!out.empty()) std::memset(out.data(), 0, out.size_bytes());
  if (Status s = check_elements(crossing)) return s;
  size_t n = 0;
  for (int32_t i = 1; i <= crossing.term_count; ++i) {
    const CrossingTerm* e = crossing.elements[i];
    if (!heading_term(e)) continue;
    const int16_t level_index = level_index_of(e);
    const bool has_levels = e->type == term_type::class_variable && level_index != 0;
    // Room for both entries is checked before either is written: with 3 of 4 used, a plain term
    // fits but a class variable with levels is refused.
    if (n + (has_levels ? 2 : 1) > out.size()) return report_out_of_range("a crossing's heading entries");
    // Level indexes count from 1, so two levels allow 1 and 2, and the lookup below subtracts 1.
    if (has_levels && (level_index < 0 || static_cast<size_t>(level_index) > levels.size()))
      return report_out_of_range("a class variable's level index");
    HeadingRecord& label = out[n++];
    label.kind = heading_kind::label;
    label.term = e;
    label.style = e->label_style;
    label.level_index = level_index;
    label.term_position = static_cast<uint16_t>(i);
    label.crossing_index = crossing_index;
    label.operator_position = operator_position(crossing, i);
    if (!blank(label_text(e->label))) {
      label.label = e->label;
    } else {
      label.label = e->variable ? e->variable->name : 0;
      label.placeholder = 1;
      label.flags |= heading_flag::blank_label;
      ++result->placeholders;
    }
    if (!has_levels) continue;
    // A blank label was already counted as a placeholder above, so it is not counted twice. Either
    // way a row's label and level make 2 entries with 1 placeholder, leaving the one level that
    // report_heading_levels counts.
    if (direction == HeadingDirection::row && !label.placeholder) {
      label.placeholder = 1;
      ++result->placeholders;
    }
    HeadingRecord& level = out[n++];
    level.kind = heading_kind::class_level;
    level.term = e;
    level.style = e->value_style;
    level.level_index = level_index;
    level.term_position = static_cast<uint16_t>(i);
    level.crossing_index = crossing_index;
    level.label = levels[static_cast<size_t>(level_index) - 1];
  }
  // Set only on success; after a refusal count is still 0, though placeholders may already have
  // grown.
  result->count = static_cast<int32_t>(n);
  return 0;
}
