// The output manager's group requests: `bygroup` (431), `group` (434 a run
// group, 300 a nested group) and `bycast` (2447). A by-group becomes a level
// "ByGroup<n>" of the output path labelled with its by-line, a row of the
// by-group output object (viewed by each destination's by view) and, with
// by-group events on, a page break and broadcasts. Run groups and named
// groups are path levels only.
//
// The requests work on the fields of the manager that a ByGroupManager lends
// them; the manager's methods fill one and call the routine.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/tasks.h"
#include "yol/include/output_paths.h"

// What the manager keeps for its by-groups.
struct ByGroupState {
  Object* by_output;      // the output object of the current sequence of by-groups
  Object* by_data;        // its data object "_bygroup_"
  int64_t by_counter;     // by-groups started in the manager's life: names the levels
  int32_t by_suppressed;  // 433: requests and casts are ignored
};

struct ByGroupManager {
  Object* self;                      // the manager: add_output, end_output and 128 go to it
  ByGroupState* state;
  OutputPathNode** by_level;
  OutputPathNode** run_level;
  OutputPathNode** current_parent;   // the directory's slot
  int32_t* page_pending;
  int32_t by_events;                 // 386
  Object* const* directory;          // the manager's directory (made when its procedure level starts)
  Object* string_manager;
  TaskContext* task;
  Object* server;
  // The title flush before a group level (init, titles, page); null: none.
  Status (*flush)(Object* manager, void* manager_data);
  void* manager_data;
};

namespace bygroupstatus {
constexpr Status column_taken = st::make(0x80122007u);  // a by-variable's column name exists
}  // namespace bygroupstatus

Status bygroup_request(ByGroupManager& m, int32_t count, AttributeItem* items);
Status group_request(ByGroupManager& m, int32_t selector, int32_t count, AttributeItem* items);
// Ends the open sequence of by-groups, if any: its data object and output
// object (the manager's end calls it for a procedure stopped between groups).
Status bygroup_release(Object* manager, ByGroupState* state);
Status bycast_request(ByGroupManager& m, int32_t count, AttributeItem* items);
