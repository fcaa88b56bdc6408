// YOL.DOC_MANAGER inside the module: its instance data and the path-object
// methods, which live in a file of their own.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/output_paths.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_object.h"

struct Submission;

struct ManagerData {
  YolData yol;  // the root class's words come first
  std::map<std::string, Object*>* cache;  // document name (as the document spells it) -> document
  Object* string_manager;
  bool own_strings;            // made by the manager (not given at new)
  Pool* pool;                  // every path node of the session comes from here
  OutputPathNode* free_list;   // nodes given back, reused first
  int32_t paths_out;           // path objects handed out and not given back
  TaskContext* context;        // the sub-context the manager was made in
  // While a replay runs (between `init` and `term`): it stands in for the
  // output manager of the task that replays.
  int64_t connection;          // the server's id for this manager; 0 = not connected
  ObjectRef directory;         // the open group levels (cleared when the directory goes)
  OutputPathNode* innermost;   // written by the directory object: the innermost open level
  OutputPathNode* by_level;    // the level the last by-group `group` opened (null = none)
  int32_t group_depth;         // groups opened and not ended
  ProcedureName group_name;    // the last group opened: counted selections match earlier names through it
  int32_t replaying;           // 1 between `init` and `term`: the running replay uses the manager
  Object* current_output;      // between add_output and end_output
  TaskContext* worker;         // the submit worker's sub-context (null = not started)
  Submission* submission;      // the worker's statement submission
};

inline ManagerData* manager_data(Object* self, ClassRecord* context) { return data_of<ManagerData>(self, context); }

// The manager may go only when nothing uses it: no cached document and no
// path object still held by a caller.
// The manager may go only when nothing uses it: no cached document, no path
// object still held by a caller, no replay running and no submit worker.
inline bool manager_unused(const ManagerData* d) {
  return (!d->cache || d->cache->empty()) && d->paths_out <= 0 && !d->replaying && !d->worker;
}

// add_path 2516, remove_path 2517, parse_path 2518, free_path 2519, dup_path 2520.
Status man_add_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status man_remove_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*);
Status man_parse_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*);
Status man_free_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);
Status man_dup_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);

// The events of a replay: init 298, term 299, group 434/300, end_group 2489,
// title 292, page 435, bygroup 431, dest 451, add_output 422, end_output 428, replay 513,
// query_list 2385, proxy 3437 (replay_events.cpp); submit 2614 (submit.cpp).
YOL_METHOD(man_init);
YOL_METHOD(man_term);
YOL_METHOD(man_group);
YOL_METHOD(man_end_group);
YOL_METHOD(man_title);
YOL_METHOD(man_page);
YOL_METHOD(man_bygroup);
YOL_METHOD(man_dest);
YOL_METHOD(man_add_output);
YOL_METHOD(man_end_output);
YOL_METHOD(man_replay);
YOL_METHOD(man_query_list);
YOL_METHOD(man_proxy);
YOL_METHOD(man_submit);
// Ends what a replay left open (groups, the worker) when the manager goes.
void man_end_replay_state(Object* self, ManagerData* d);

// Deletes the manager when it is no longer used (after the last cached
// document or path object went); 0 when it stays.
Status release_if_unused(Object* self, ClassRecord* context);
