// Heading tree merge: see heading_tree.h.
#include "destinations/generic/report/heading_tree.h"

#include <algorithm>
#include <vector>

#include "destinations/generic/report/heading_spans.h"
#include "destinations/generic/report/report_node.h"
#include "host/collections/collection_tree.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"

namespace {
bool matches(const HeadingRecord& node, const HeadingRecord& entry) {
  if (node.kind != entry.kind) return false;
  if (entry.kind == heading_kind::label) return node.term == entry.term;
  return entry.kind == heading_kind::class_level && node.label == entry.label;
}

struct Walk {
  std::vector<Object*> path;  // matched nodes, in order
  int32_t matched = 0;
  Object* container = nullptr;  // a filler the new headings go into (none: the last matched node)
  int32_t position = -1;        // where the new headings go among its children
  int32_t fillers_used = 0;     // fillers of the chain already standing (the container's chain)
};

// A filler node being looked through, and the place the walk had beside it.
struct Frame {
  Object* group;
  int32_t position;
};

// Step through the children: a match descends, a greater level stops, a
// filler (group) node is looked through, anything else moves to the next
// sibling. Positions count among the children of the node the walk is in,
// so that a stop inside a filler chain puts the new headings there, and levels
// keep their order under fillers too.
Status walk(const HeadingUpdate& u, Walk* w) {
  Object* node = tree_data(u.crossing_node)->first_child;
  int32_t position = 1;
  std::vector<Frame> groups;
  Frame last_exhausted{nullptr, 0};  // the last filler chain the walk ran to the end of
  int32_t exhausted_depth = 0;
  const int32_t count = u.counts.count;
  while (w->matched < count) {
    if (!node) {
      if (groups.empty()) {
        if (last_exhausted.group) {
          w->container = last_exhausted.group;
          w->fillers_used = exhausted_depth;
        }
        w->position = -1;
        return 0;
      }
      if (!last_exhausted.group || size32(groups.size()) >= exhausted_depth) {
        last_exhausted = groups.back();
        exhausted_depth = size32(groups.size());
      }
      node = tree_data(groups.back().group)->next;
      position = groups.back().position + 1;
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
      last_exhausted = {nullptr, 0};
      exhausted_depth = 0;
    } else if (rec->kind == heading_kind::class_level && entry.kind == heading_kind::class_level &&
               rec->label > entry.label) {
      if (!groups.empty()) {
        w->container = groups.back().group;
        w->fillers_used = size32(groups.size());
      }
      w->position = position;
      return 0;
    } else if (rec->kind == heading_kind::group) {
      groups.push_back({node, position});
      node = tree_data(node)->first_child;
      position = 1;
    } else {
      node = tree_data(node)->next;
      ++position;
    }
  }
  return 0;
}

bool is_filler(const HeadingRecord& r) { return r.kind == heading_kind::group; }

// The cell's entries, with their depth spans when they do not fill the
// crossing's levels.
Status spanned_entries(const HeadingUpdate& u, std::vector<HeadingRecord>* entries, bool* fit) {
  entries->assign(u.entries.begin(), u.entries.begin() + u.counts.count);
  *fit = report_entries_fit(*u.crossing, u.counts);
  return *fit ? 0 : report_depth_spans(*u.crossing, u.direction, u.keep_blank_labels, *entries);
}

// The records of the new chain. When the entries fill the crossing's levels
// they go as they are. Otherwise a column heading is followed by as many
// fillers as its depth span (the chain begins with the last matched
// heading's, less the `standing` fillers the walk went into), so that what
// comes below it starts deeper, and the fillers left over close the chain.
// Row headings take their spans as extra columns, with no fillers.
Status new_records(const HeadingUpdate& u, const Walk& w, std::span<const HeadingRecord> entries, bool fit,
                   int32_t standing, std::vector<HeadingRecord>* chain) {
  const int32_t count = u.counts.count;
  if (u.direction == HeadingDirection::row) {
    chain->assign(entries.begin() + w.matched, entries.end());
    if (count == 1 && w.matched == 0 && entries[0].placeholder)
      (*chain)[0].depth_span = u.crossing->elements[0]->breadth;
    return 0;
  }
  const int32_t total = u.crossing->elements[0]->level_count;
  const int32_t fillers = total - (count - u.counts.placeholders);
  if (fillers < 0) return report_out_of_range("a crossing's heading level count");
  int32_t placed = 0;
  auto add_fillers = [&](int32_t n) {
    if (n < 0 || n > fillers - placed) return report_out_of_range("a heading's depth span");
    chain->insert(chain->end(), static_cast<size_t>(n), HeadingRecord{});
    placed += n;
    return Status{0};
  };
  if (!fit && w.matched > 0) {
    const int32_t lead = entries[static_cast<size_t>(w.matched) - 1].depth_span;
    if (Status s = add_fillers(lead)) return s;
    chain->erase(chain->end() - std::min(lead, standing), chain->end());
  }
  for (int32_t i = w.matched; i < count; ++i) {
    chain->push_back(entries[static_cast<size_t>(i)]);
    if (Status s = fit ? 0 : add_fillers(entries[static_cast<size_t>(i)].depth_span)) return s;
  }
  return add_fillers(fillers - placed);
}

// A new column heading whose style takes a merged style is told when the
// nearest heading above it is written.
Status register_on(Object* node, Object* above) {
  if (!above) return 0;
  return send(above, sel::add_dependent, item_obj(attr::positional, node), item_i32(attr::aspect, kHeadingAspect));
}

bool merges_style(const HeadingRecord& r) { return r.style && (r.style->flags & style_flag::from_heading); }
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
  if (!u.crossing->elements || !u.crossing->elements[0]) return report_out_of_range("a crossing's leading element");
  if (u.counts.count < 0 || static_cast<size_t>(u.counts.count) > u.entries.size() || u.counts.placeholders < 0 ||
      u.counts.placeholders > u.counts.count)
    return report_out_of_range("a cell's heading entry count");
  Walk w;
  if (Status s = walk(u, &w)) return s;
  if (w.matched == u.counts.count) return 0;
  // A filler chain the walk stopped in takes the new headings when it is no
  // deeper than the fillers they begin with; else they begin a chain of their own.
  std::vector<HeadingRecord> entries;
  bool fit = true;
  if (Status s = spanned_entries(u, &entries, &fit)) return s;
  const int32_t lead = !fit && w.matched > 0 ? entries[static_cast<size_t>(w.matched) - 1].depth_span : 0;
  const bool into = w.container && w.fillers_used <= lead;
  std::vector<HeadingRecord> chain;
  if (Status s = new_records(u, w, entries, fit, into ? w.fillers_used : 0, &chain)) return s;
  for (Object* node : w.path) ++report_node_record(node)->breadth;
  Object* parent = into ? w.container : w.path.empty() ? u.crossing_node : w.path.back();
  int32_t position = into || !w.container ? w.position : -1;
  Object* above = nullptr;  // the nearest heading that is no filler
  for (auto it = w.path.rbegin(); it != w.path.rend() && !above; ++it)
    if (!is_filler(*report_node_record(*it))) above = *it;
  for (const HeadingRecord& r : chain) {
    auto* record = static_cast<HeadingRecord*>(pool_alloc(u.pool, sizeof(HeadingRecord)));
    if (!record && u.room && !failed(send(u.room, sel::make_room)))
      record = static_cast<HeadingRecord*>(pool_alloc(u.pool, sizeof(HeadingRecord)));
    if (!record) return st::out_of_memory;
    *record = r;
    record->breadth = 1;
    Object* node = nullptr;
    if (Status s = report_new_node(record, parent, position, u.pool, &node); failed(s)) {
      pool_free(u.pool, record);
      return s;
    }
    if (added) ++*added;
    if (!is_filler(r)) {
      if (u.direction == HeadingDirection::column && merges_style(r)) {
        if (Status s = register_on(node, above); failed(s)) return s;
      }
      above = node;
    }
    parent = node;
    position = -1;
  }
  return 0;
}
