// GENDOC.TABLE: finding the rows of a group among the collected rows, and
// handing a row to the object that modifies rows.
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/tables/table_class.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"

namespace {
// A row's level (its attribute 435); a row that does not serve it is at level 1.
int32_t level_of(Object* row) {
  AttributeItem level = item_i32(attr::row_level, 1);
  if (failed(send(row, sel::get_attrs, level)) || level.status != 0) return 1;
  return item_int(level);
}
}  // namespace

// From the starting row on (head, body, foot in order), rows at the starting
// row's level are taken, rows of a lower level skipped, and the first row of
// a higher level (or of level 0 under a non-zero level) ends the search.
GENTABLE_EVENT(gentable_find_row) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  EventItems in(count, items);
  const int32_t wanted = in.i32(attr::rows_wanted, 0);
  Object* start = in.obj(attr::start_row);
  Object* taken = nullptr;
  Object* visited = nullptr;
  int32_t count_taken = 0;
  bool started = start == nullptr;
  int32_t reference = start ? level_of(start) : 0;
  bool reference_set = start != nullptr;
  bool stop = false;
  for (const RowList& list : t->lists) {
    for (int32_t k = 0; k < list.count && !stop && count_taken < wanted; ++k) {
      Object* row = list.rows[k];
      if (!started) {
        if (row != start) continue;
        started = true;
      }
      const int32_t level = level_of(row);
      if (!reference_set) reference = level, reference_set = true;
      visited = row;
      if (level > reference || (level == 0 && reference != 0)) {
        stop = true;
        break;
      }
      if (level < reference) continue;
      taken = row;
      ++count_taken;
    }
  }
  for (AttributeItem& it : in) {
    if (it.id == attr::result_object) answer_obj(it, taken);
    if (it.id == attr::last_visited_row) answer_obj(it, visited);
    if (it.id == attr::rows_taken) answer_i32(it, count_taken);
  }
  return 0;
}

GENTABLE_EVENT(gentable_modify_row) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  const auto in = ev::read<ev::modify_row>(count, items);
  if (failed(in.status)) return in.status;
  Object* target = in.modify_target.obj();
  if (!target) return st::bad_item;
  t->row_modified = 1;
  AttributeItem sent[2] = {item_obj(attr::modified_row, t->row), gen_continue(count, items)};
  return send(target, sel::modify_row, std::span(sent, 2));
}
