// Heading tree building: see heading_build.h.
#include "destinations/generic/report/heading_build.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "destinations/generic/report/heading_tree.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/report_view_internal.h"
#include "host/collections/collection_tree.h"
#include "host/classes/methods.h"

// Finds how many heading levels a dimension takes, builds a root with its per-crossing nodes,
// empties that tree, and writes column headings from it row by row. The level count is the
// greatest over the crossings, capped at INT16_MAX, and 0 for an empty list.
// report_column_headings takes the root's children as level 1 and goes breadth first, while
// report_empty_tree deletes what hangs below those children and leaves them standing.
Status report_dimension_levels(const CrossingList& list, HeadingDirection direction, bool keep_blank_labels,
                               const LabelText& label_text, int16_t* out) {
  int32_t most = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    int32_t levels = 0;
    if (Status s = report_heading_levels(*list.crossings[i], direction, keep_blank_labels, label_text, &levels))
      return s;
    most = std::max(most, levels);
  }
  *out = static_cast<int16_t>(std::min<int32_t>(most, INT16_MAX));
  return 0;
}

int32_t report_most_terms(const CrossingList& list) {
  int32_t most = 0;
  for (int32_t i = 0; i < list.count; ++i) most = std::max<int32_t>(most, list.crossings[i]->term_count);
  return most;
}

Status report_build_tree(Object* view, const CrossingList& list, const uint8_t* flags, Object** root, Object** nodes,
                         HeadingRecord** records) {
  Status s = 0;
  // The extra record is the root's; the 64-bit count keeps the byte size from overflowing.
  const int64_t count = static_cast<int64_t>(list.count) + 1;
  auto* record = static_cast<HeadingRecord*>(heading_view_alloc(view, count * int64_t{sizeof(HeadingRecord)}, &s));
  if (!record) return s;
  *records = record;
  if ((s = report_new_node(record, nullptr, -1, view->pool, root))) return s;
  for (int32_t i = 0; i < list.count; ++i) {
    // The first crossing never shares, so nodes[i - 1] is set whenever it is read. Flags 0, 1, 0
    // give nodes A, A, B, and the last of the four records stays unused.
    if (i > 0 && flags && flags[i]) {
      nodes[i] = nodes[i - 1];
      continue;
    }
    if ((s = report_new_node(++record, *root, -1, view->pool, &nodes[i]))) return s;
  }
  return 0;
}

void report_empty_tree(Object* root) {
  if (!root) return;
  // The inner loop rereads first_child, so it relies on host_delete unlinking the child from its
  // parent.
  for (Object* crossing = tree_data(root)->first_child; crossing; crossing = tree_data(crossing)->next)
    while (Object* child = tree_data(crossing)->first_child) host_delete(child);
}

Status report_column_headings(const ColumnHeadingWalk& walk, Object* root, bool row_open) {
  std::deque<std::pair<Object*, int32_t>> queue;
  for (Object* c = tree_data(root)->first_child; c; c = tree_data(c)->next) queue.emplace_back(c, 1);
  int32_t current = 1;
  int32_t started = row_open ? 1 : 0;  // heading rows started, the box cell's included
  bool box_row = row_open;             // the box cell's row waits for the first heading level
  Status s = 0;
  while (!queue.empty() && !s) {
    auto [node, level] = queue.front();
    queue.pop_front();
    const HeadingRecord* r = report_node_record(node);
    if (!r) return report_out_of_range("a heading node without its record");
    const bool blank = r->kind == heading_kind::label && r->placeholder;
    if (blank) {
      std::vector<Object*> children;
      for (Object* c = tree_data(node)->first_child; c; c = tree_data(c)->next) children.push_back(c);
      // Pushed to the front last child first, so they come out in sibling order, ahead of the rest
      // of their level.
      for (auto it = children.rbegin(); it != children.rend(); ++it) queue.emplace_front(*it, level);
    } else {
      for (Object* c = tree_data(node)->first_child; c; c = tree_data(c)->next) queue.emplace_back(c, level + 1);
    }
    // Level 1 equals the starting value of current, so the root's children start no row. With rows
    // 2 and the box row open, level 2 goes into the box row, level 3 starts the second row, and
    // level 4 stays in it.
    if (level != current) {
      current = level;
      if (box_row) {
        box_row = false;
      } else if (!row_open || started < walk.rows) {
        if (row_open && (s = send(walk.document, sel::row_end))) return s;
        row_open = false;
        if ((s = walk.open_row())) return s;
        row_open = true;
        ++started;
      }
    }
    // Tested after the row handling, since a level of nothing but fillers must still start its
    // row.
    if (r->kind == heading_kind::group) continue;
    if (blank && r->depth_span < 1) {
      if (walk.passed_over) s = walk.passed_over(node, *r);
      continue;
    }
    s = walk.cell(node, *r);
  }
  if (!s && row_open) s = send(walk.document, sel::row_end);
  return s;
}
