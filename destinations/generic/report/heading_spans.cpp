// Depth spans: see heading_spans.h.
#include "destinations/generic/report/heading_spans.h"

#include <utility>

namespace {
constexpr int32_t kDeepestOperators = 64;  // operators inside operators; deeper is refused

struct Reader {
  const Crossing& crossing;
  HeadingDirection direction;
  bool keep_blank_labels;
  std::span<HeadingRecord> entries;
  int32_t element = 0;   // the element about to be read
  size_t entry = 0;      // the entry the next term begins at
  int32_t levels = 0;    // levels used so far
  int32_t pending = 0;   // spans handed out so far
  int32_t depth = 0;     // operators being read

  // A term's entries: its label, and its level after a class variable with levels.
  Status term(const CrossingTerm* e) {
    if (e->type >= term_type::first_skipped) return 0;
    if (entry >= entries.size()) return report_out_of_range("a crossing's heading entries");
    const HeadingRecord& label = entries[entry++];
    if (label.term != e) return report_out_of_range("a crossing's heading entries");
    if (!label.placeholder)
      ++levels;
    else if (direction == HeadingDirection::row && keep_blank_labels && e->type != term_type::class_variable)
      ++levels;
    if (e->type == term_type::class_variable && e->variable && e->variable->level_index != 0) {
      if (entry >= entries.size()) return report_out_of_range("a crossing's heading entries");
      ++entry;
      ++levels;
    }
    return 0;
  }

  Status operator_(const CrossingTerm* e) {
    if (++depth > kDeepestOperators) return report_out_of_range("a crossing's operator nesting");
    const size_t began = entry;
    const int32_t levels_before = levels, pending_before = pending;
    Status s = element <= crossing.term_count ? chain(e->nesting_depth) : 0;
    --depth;
    if (s) return s;
    const int32_t slack = e->breadth - (levels - levels_before) - (pending - pending_before);
    if (slack > 0 && began < entries.size()) {
      entries[began].depth_span += slack;
      pending += slack;
    }
    return 0;
  }

  // One element.
  Status one() {
    const CrossingTerm* e = crossing.elements[element++];
    if (!e) return report_out_of_range("a crossing's element");
    return e->element_kind == crossing_element::operator_ ? operator_(e) : term(e);
  }

  // An operand: one element, then each part that follows it. An element no
  // deeper than the one that leads to it is read with the spans so far set
  // aside, so that each slack counts at its own level.
  Status chain(int32_t leader_depth) {
    while (element <= crossing.term_count) {
      const CrossingTerm* e = crossing.elements[element];
      if (!e) return report_out_of_range("a crossing's element");
      const bool aside = e->nesting_depth <= leader_depth;
      const int32_t saved = aside ? std::exchange(pending, 0) : 0;
      if (Status s = one()) return s;
      pending += saved;
      if (!e->has_following_part) break;
    }
    return 0;
  }
};
}  // namespace

Status report_depth_spans(const Crossing& crossing, HeadingDirection direction, bool keep_blank_labels,
                          std::span<HeadingRecord> entries) {
  if (crossing.term_count < 0 || !crossing.elements || !crossing.elements[0])
    return report_out_of_range("a crossing's term count");
  Reader r{crossing, direction, keep_blank_labels, entries};
  // The leading element stands for the whole crossing: its operand begins at element 1.
  return r.operator_(crossing.elements[r.element++]);
}

bool report_entries_fit(const Crossing& crossing, const HeadingEntries& counts) {
  if (!crossing.elements || crossing.term_count < 1 || !crossing.elements[0] || !crossing.elements[1]) return false;
  const int32_t taking = counts.count - counts.placeholders;
  return crossing.elements[1]->level_count == taking && crossing.elements[0]->level_count == taking;
}
