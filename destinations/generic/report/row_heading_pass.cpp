// The row heading pass: see row_heading_pass.h.
#include "destinations/generic/report/row_heading_pass.h"

#include <algorithm>
#include <vector>

#include "destinations/generic/report/heading_entries.h"
#include "destinations/generic/report/heading_tree.h"
#include "destinations/generic/report/report_node.h"
#include "host/collections/collection_tree.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

namespace {
Object* first_child(Object* node) { return tree_data(node)->first_child; }
Object* parent_of(Object* node) { return tree_data(node)->parent; }
// A node without a record counts as a group, so a climb that stops at a group may use the record
// of each node it passes without a null check.
bool is_group(Object* node) {
  const HeadingRecord* r = report_node_record(node);
  return !r || r->kind == heading_kind::group;
}

// The layout pass: one operator position per nesting level.
struct Layout {
  const RowHeadingPass& pass;
  // For each nesting level, the operator position of the class label last given its own row; -1
  // means none yet. Nesting starts at 1, so slot 0 is not used for labels.
  std::vector<int32_t> entries;

  void clear_from(size_t level) {
    for (size_t k = level; k < entries.size(); ++k) entries[k] = -1;
  }

  // The fillers that complete a spanning label's row: the heading columns its
  // crossing has past the label, less the label's own span when they exceed it.
  Status filler_count(const HeadingRecord& r, int32_t* count) {
    *count = 0;
    const CrossingList& rows = *pass.rows;
    if (r.crossing_index < 0 || r.crossing_index >= rows.count || !rows.crossings || !rows.crossings[r.crossing_index])
      return report_out_of_range("a row heading's crossing");
    const Crossing& c = *rows.crossings[r.crossing_index];
    if (!c.elements || c.term_count < 1 || r.term_position < 1 || r.term_position > c.term_count)
      return report_out_of_range("a row heading's term position");
    // Counts the heading terms up to and including the label, skipping elements of other kinds
    // such as operators.
    int32_t terms = 0;
    for (int32_t i = 1; i <= r.term_position; ++i) {
      if (!c.elements[i]) return report_out_of_range("a crossing's element");
      if (c.elements[i]->element_kind == crossing_element::term) ++terms;
    }
    if (!c.elements[1]) return report_out_of_range("a crossing's element");
    // With 5 levels, 2 terms so far and a `depth_span` of 1, 3 remain and the span leaves 2
    // fillers. With 3 levels, 1 remains, which does not exceed the span, so 1 filler stays.
    int32_t n = c.elements[1]->level_count - terms;
    if (n > r.depth_span) n -= r.depth_span;
    *count = std::max(n, 0);
    return 0;
  }

  // Builds a chain, each filler the child of the one before, so that the walk meets them one after
  // another in the label's row. A label at term position 2 gets fillers at 3, 4 and so on.
  Status add_fillers(Object* label, const HeadingRecord& r, int32_t count) {
    Object* parent = label;
    for (int32_t k = 1; k <= count; ++k) {
      auto* record = static_cast<HeadingRecord*>(pool_alloc(pass.pool, sizeof(HeadingRecord)));
      // When the pool is full, the room object is asked once to free memory and the allocation is
      // tried again.
      if (!record && pass.room && !failed(send(pass.room, sel::make_room)))
        record = static_cast<HeadingRecord*>(pool_alloc(pass.pool, sizeof(HeadingRecord)));
      if (!record) return st::out_of_memory;
      *record = HeadingRecord{};
      record->kind = heading_kind::label;
      record->term = r.term;
      record->style = pass.fillers_take_label_style ? r.style : pass.row_header_style;
      record->breadth = 1;
      record->flags = heading_flag::spanning;
      record->level_index = kRowFillerLevel;
      record->placeholder = r.placeholder;
      record->term_position = static_cast<uint16_t>(r.term_position + k);
      record->crossing_index = r.crossing_index;
      Object* node = nullptr;
      if (Status s = report_new_node(record, parent, -1, pass.pool, &node); failed(s)) {
        // The record did not get a node, so it is given back here. Fillers made earlier stay in
        // the tree.
        pool_free(pass.pool, record);
        return s;
      }
      parent = node;
    }
    return 0;
  }

  // A class variable's label becomes a row of its own.
  Status make_spanning(Object* label, HeadingRecord& r) {
    // The label leaves the columns before its levels and gets a row above them. Its levels become
    // its following siblings, except a first level that leads further class variables. The caller
    // makes sure that there is at least one child.
    r.breadth = 1;
    r.flags |= heading_flag::spanning;
    if (!(r.flags & heading_flag::blank_label)) r.placeholder = 0;
    // The levels take over the columns that the label filled, so the row keeps its width.
    for (Object* c = first_child(label); c; c = tree_data(c)->next) report_node_record(c)->depth_span += r.depth_span;
    Object* first = first_child(label);
    Object* below = first_child(first);
    // The levels are leaves here, so no further heading columns need filling.
    if (!below) return report_lift_children(label);
    // The first level is detached before the lift, which moves all remaining children, and is then
    // put back as the label's only child.
    if (const HeadingRecord* b = report_node_record(below); b && heading_is_class_label(*b)) {
      // The first level keeps the class variables it leads; the others follow as rows.
      if (Status s = send(first, sel::detach); failed(s)) return s;
      if (Status s = report_lift_children(label)) return s;
      return send(label, sel::attach, item_obj(attr::positional, first));
    }
    int32_t fillers = 0;
    // Counted before the lift, so that a bad crossing is reported while the children are still
    // under the label.
    if (Status s = filler_count(r, &fillers)) return s;
    if (Status s = report_lift_children(label)) return s;
    return add_fillers(label, r, fillers);
  }

  // Works on the tree while it changes: `next` is read after a child is done, so levels lifted out
  // of a label are visited by this same loop.
  Status children(Object* parent, size_t nesting) {
    for (Object* c = first_child(parent); c; c = tree_data(c)->next) {
      HeadingRecord* r = report_node_record(c);
      if (!r) return report_out_of_range("a heading node without its record");
      if (r->kind == heading_kind::group) {
        // Each group starts afresh, so its first class label at each nesting gets a row of its own
        // again.
        clear_from(0);
        if (Status s = children(c, 1)) return s;
        continue;
      }
      if (r->operator_position != 0) clear_from(nesting + 1);
      const bool class_label = heading_is_class_label(*r);
      if (class_label && first_child(c)) {
        if (nesting >= entries.size()) return report_out_of_range("a row heading's nesting");
        // A label gets its own row when its operator position differs from the last one at this
        // nesting. Starting from -1, a first label at position 0 is made spanning and the next at
        // 0 is left as it is.
        if (r->operator_position != entries[nesting]) {
          entries[nesting] = r->operator_position;
          if (Status s = make_spanning(c, *r)) return s;
        }
      }
      if (Status s = children(c, nesting + (class_label ? 1 : 0))) return s;
    }
    return 0;
  }
};

// The walk after the layout.
struct Walk {
  const RowHeadingPass& pass;
  // The next free slot of `per_row`, and so the number of rows entered so far.
  size_t rows = 0;

  static bool spanning_label(const HeadingRecord& r) {
    return r.kind == heading_kind::label && (r.flags & heading_flag::spanning);
  }

  // The heading a node with a merging style hears: its parent, or past a
  // class variable's label the grandparent; none when that is a group.
  static Status register_node(Object* node, const HeadingRecord& r) {
    // A style that does not merge with a heading needs no message when that heading is written.
    if (!r.style || !(r.style->flags & style_flag::from_heading)) return 0;
    Object* target = parent_of(node);
    if (!target || is_group(target)) return 0;
    if (heading_is_class_label(*report_node_record(target))) target = parent_of(target);
    if (!target || is_group(target)) return 0;
    return send(target, sel::add_dependent, item_obj(attr::positional, node), item_i32(attr::aspect, kHeadingAspect));
  }

  // A spanning blank at the end of a row spans nothing: it and the spanning
  // labels above it lose the span, unless a labelled spanning row stands above.
  static void drop_blank_span(Object* leaf, HeadingRecord& r) {
    // The whole climb is made before any flag is changed, so a labelled spanning row above leaves
    // all the spans as they were.
    for (Object* a = parent_of(leaf); a && !is_group(a); a = parent_of(a)) {
      const HeadingRecord& above = *report_node_record(a);
      if (spanning_label(above) && !above.placeholder) return;
    }
    r.flags &= static_cast<uint8_t>(~heading_flag::spanning);
    for (Object* a = parent_of(leaf); a && !is_group(a); a = parent_of(a)) {
      HeadingRecord& above = *report_node_record(a);
      if (spanning_label(above)) above.flags &= static_cast<uint8_t>(~heading_flag::spanning);
    }
  }

  Status leaf(Object* node, HeadingRecord& r) {
    // Comes first because it may clear the spanning flag that the tests below read.
    if (spanning_label(r) && r.placeholder) drop_blank_span(node, r);
    if (spanning_label(r)) {
      for (Object* a = parent_of(node); a && !is_group(a); a = parent_of(a)) {
        HeadingRecord& above = *report_node_record(a);
        // A spanning leaf adds a table row, so the headings beside it must grow by one. Class
        // labels that are spanning or blank are left out.
        if (!(heading_is_class_label(above) && (spanning_label(above) || above.placeholder))) ++above.breadth;
      }
    }
    // Levels and labelled, non-spanning labels each stand for a data row; blanks and spanning
    // labels do not. An empty `per_row` means that the caller wants no list.
    const bool ends_row = r.kind == heading_kind::class_level || (!r.placeholder && !spanning_label(r));
    if (!ends_row || pass.per_row.empty()) return 0;
    if (rows >= pass.per_row.size()) return report_out_of_range("the data rows of the row headings");
    pass.per_row[rows++] = node;
    return 0;
  }

  Status children(Object* parent) {
    for (Object* c = first_child(parent); c; c = tree_data(c)->next) {
      HeadingRecord* r = report_node_record(c);
      if (!r) return report_out_of_range("a heading node without its record");
      // Groups have no heading of their own, so they are neither registered nor treated as leaves,
      // only descended into.
      if (r->kind != heading_kind::group) {
        if (pass.register_dependents) {
          if (Status s = register_node(c, *r); failed(s)) return s;
        }
        if (!first_child(c)) {
          if (Status s = leaf(c, *r)) return s;
          continue;
        }
      }
      if (Status s = children(c)) return s;
    }
    return 0;
  }
};
}  // namespace

// Positions count from 1, so the third child answers 3. A null node or one without a parent
// answers 0.
int32_t report_node_position(Object* node) {
  Object* parent = node ? parent_of(node) : nullptr;
  int32_t position = 1;
  for (Object* c = parent ? first_child(parent) : nullptr; c; c = tree_data(c)->next, ++position)
    if (c == node) return position;
  return 0;
}

Status report_lift_children(Object* node) {
  Object* parent = parent_of(node);
  if (!parent) return st::bad_item;
  int32_t position = report_node_position(node);
  // Each child goes in right behind the previous one: with the node at 2, its children land at 3,
  // 4 and so on in their old order. The loop depends on `attach` taking the child away from
  // `node`.
  while (Object* child = first_child(node)) {
    Status s = send(parent, sel::attach, item_obj(attr::positional, child), item_i32(attr::positional, ++position));
    if (failed(s)) return s;
  }
  return 0;
}

// In either layout a class label closes a row when its cell was written. Any other leaf also
// closes one unwritten when blank labels are not kept.
bool report_leaf_closes_row(int16_t layout_code, bool keep_blank_labels, const HeadingRecord& leaf, bool wrote) {
  const bool class_label = heading_is_class_label(leaf);
  if (layout_code >= 0) return wrote || (!keep_blank_labels && !class_label);
  if (class_label) return wrote;
  return wrote || !keep_blank_labels;
}

Status report_row_heading_pass(const RowHeadingPass& pass) {
  if (!pass.root || !pass.rows) return st::bad_item;
  // The layout pass moves nodes and adds fillers, so it must finish before the walk counts rows
  // and registers headings. One class variable gives two entries, because nesting starts at 1.
  if (pass.layout_code < 0) {
    Layout layout{pass, std::vector<int32_t>(static_cast<size_t>(std::max(pass.class_variables, 0)) + 1, -1)};
    if (Status s = layout.children(pass.root, 1)) return s;
  }
  Walk walk{pass};
  return walk.children(pass.root);
}
