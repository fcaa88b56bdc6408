// Heading tree merge: see heading_tree.h.
#include "destinations/generic/report/heading_tree.h"

#include <vector>

#include "destinations/generic/report/report_node.h"
#include "host/collection_tree.h"
#include "host/methods.h"
#include "host/pools.h"

namespace {
bool matches(const HeadingRecord& node, const HeadingRecord& entry) {
  if (node.kind != entry.kind) return false;
  if (entry.kind == heading_kind::label) return node.term == entry.term;
  return entry.kind == heading_kind::class_level && node.label == entry.label;
}

struct Walk {
  std::vector<Object*> path;  // matched nodes, in order
  int32_t matched = 0;
  int32_t position = -1;      // where the new headings go among the last matched node's children
};

// Step through the children: a match descends, a greater level stops, a
// group node is looked through, anything else moves to the next sibling.
Status walk(const HeadingUpdate& u, Walk* w) {
  Object* node = tree_data(u.crossing_node)->first_child;
  int32_t position = 1;
  std::vector<Object*> groups;  // group nodes being looked through
  const int32_t count = u.counts.count;
  while (w->matched < count) {
    if (!node) {
      if (groups.empty()) {
        w->position = -1;
        return 0;
      }
      node = tree_data(groups.back())->next;
      groups.pop_back();
      continue;
    }
    const HeadingRecord* rec = report_node_record(node);
    if (!rec) return report_out_of_range("a heading node without its record");
    const HeadingRecord& entry = u.entries[static_cast<size_t>(w->matched)];
    if (matches(*rec, entry)) {
      w->path.push_back(node);
      ++w->matched;
      node = tree_data(node)->first_child;
      position = 1;
      groups.clear();
    } else if (rec->kind == heading_kind::class_level && entry.kind == heading_kind::class_level &&
               rec->label > entry.label) {
      w->position = position;
      return 0;
    } else if (rec->kind == heading_kind::group) {
      groups.push_back(node);
      node = tree_data(node)->first_child;
    } else {
      node = tree_data(node)->next;
      ++position;
    }
  }
  return 0;
}

// The records of the new chain: the unmatched entries, and in the column
// direction the fillers (group records) that make up the crossing's levels.
Status new_records(const HeadingUpdate& u, const Walk& w, std::vector<HeadingRecord>* chain) {
  const int32_t count = u.counts.count;
  for (int32_t i = w.matched; i < count; ++i) chain->push_back(u.entries[static_cast<size_t>(i)]);
  if (u.direction == HeadingDirection::row) {
    if (count == 1 && w.matched == 0 && u.entries[0].placeholder && u.crossing->elements)
      (*chain)[0].depth_span = u.crossing->elements[0]->breadth;
    return 0;
  }
  const int32_t total = u.crossing->elements ? u.crossing->elements[0]->level_count : 0;
  const int32_t fillers = total - (count - u.counts.placeholders);
  if (fillers < 0) return report_out_of_range("a crossing's heading level count");
  chain->insert(chain->end(), static_cast<size_t>(fillers), HeadingRecord{});
  return 0;
}
}  // namespace

Status report_new_node(HeadingRecord* record, Object* parent, int32_t position, Pool* pool, Object** out) {
  *out = nullptr;
  AttributeItem placement = item_ptr(attr::pool, pool);
  AttributeItem given = item_ptr(attr::node_value, record);
  Object* node = nullptr;
  Status s = host_new_inst("gendoc", "report_node", &node, &placement, 1, &given);
  if (failed(s)) return s;
  if (parent) {
    s = send(parent, sel::attach, item_obj(attr::positional, node), item_i32(attr::positional, position));
    if (failed(s)) {
      host_delete(node);
      return s;
    }
  }
  *out = node;
  return 0;
}

Status report_heading_update(const HeadingUpdate& u, int32_t* added) {
  if (added) *added = 0;
  if (!u.crossing_node || !u.crossing) return st::bad_item;
  if (u.counts.count < 0 || static_cast<size_t>(u.counts.count) > u.entries.size() || u.counts.placeholders < 0 ||
      u.counts.placeholders > u.counts.count)
    return report_out_of_range("a cell's heading entry count");
  Walk w;
  if (Status s = walk(u, &w)) return s;
  if (w.matched == u.counts.count) return 0;
  for (Object* node : w.path) {
    HeadingRecord* rec = report_node_record(node);
    if (rec->kind != heading_kind::group) ++rec->breadth;
  }
  std::vector<HeadingRecord> chain;
  if (Status s = new_records(u, w, &chain)) return s;
  Object* parent = w.path.empty() ? u.crossing_node : w.path.back();
  int32_t position = w.position;
  for (const HeadingRecord& r : chain) {
    auto* record = static_cast<HeadingRecord*>(pool_alloc(u.pool, sizeof(HeadingRecord)));
    if (!record) return st::out_of_memory;
    *record = r;
    record->breadth = 1;
    Object* node = nullptr;
    if (Status s = report_new_node(record, parent, position, u.pool, &node); failed(s)) {
      pool_free(u.pool, record);
      return s;
    }
    if (added) ++*added;
    parent = node;
    position = -1;
  }
  return 0;
}
