// The instance data of YOL.MANAGER (one per procedure task) and what its files
// share: the forwarding check, the procedure-level start, the title flush and
// the failure convention of its requests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_object.h"
#include "yol/output/manager/by_groups.h"

constexpr int32_t kTitleLines = 10;
// Output objects depend on their manager under this aspect; the manager's
// end notifies them with kManagerGone so that they drop it.
constexpr int32_t kDetachAspect = -666;
constexpr int32_t kManagerGone = 512;

namespace manstatus {
constexpr Status no_task_block = st::make(0x80122002u);
constexpr Status not_connected = st::make(0x80000000u);
constexpr Status titles_full = st::make(0x80000000u);
constexpr Status too_few_items = st::make(0x80008021u);
constexpr Status bad_line = st::make(0x80008020u);
constexpr Status no_view = st::make(0x80122235u);
constexpr Status owned_elsewhere = st::make(0x8012209Eu);
constexpr Status object_memory = st::make(0x8000801Eu);
}  // namespace manstatus

struct ManagerData {
  YolData base;
  ClassRecord* title_class;
  ClassRecord* output_class;
  ClassRecord* data_class;
  ClassRecord* factoid_class;
  ClassRecord* matrix_class;
  Object* factory;         // the class system's context of the task
  Object* string_manager;  // the task's
  Object* attribute_set;   // shared by the task's output objects; the templates they restore live in it
  ObjectRef forward_to;
  Object* directory;
  OutputPathNode* current_parent;
  OutputPathNode* run_level;
  OutputPathNode* by_level;
  OutputPathNode* procedure_node;
  TaskControlBlock* task_block;
  Pool* manager_pool;  // default pool of output objects
  Pool* task_pool;     // the manager's own
  StringHandle name_override;
  StringHandle label_override;
  int64_t connection;  // 0: not connected
  int32_t by_events;
  int32_t procedure_state;  // 0 not started, 1 started, -1 serving a forwarding manager
  int32_t references;
  int32_t run_mode;
  int32_t titles_changed;
  int32_t page_pending;
  int32_t helper_made;
  int32_t output_added;  // 2167
  int32_t manager_creation_value;
  int32_t manager_start_flag;
  char image_type[8];
  ProcedureName procedure;
  // Titles and notes.
  Object* title_slots[kTitleLines];
  int16_t title_capacity;
  int16_t title_count;
  int32_t titles_sent;
  int32_t title_mark;
  StringHandle pt_handle;
  Object** held_notes;
  int16_t held_note_count;
  int16_t held_note_capacity;
  ObjectRef note_holder;
  uint8_t forwarding;
  int32_t graph_document;
  ByGroupState by_state;  // by-group output, counter and suppression (by_groups.cpp)
  int32_t layout_depth;   // open layout regions (manager_requests.cpp)
  // Batch listings (manager_batch.cpp).
  struct BatchRecord* open_batches;  // top of the stack of open batches
  struct BatchRecord* free_batches;  // kept for reuse
  void* capture_handle;              // the print capture while attached
  int32_t line_type;                 // carriage control of the line being captured
  int32_t batch_item_count;
  AttributeItem batch_items[3];      // for the batch output's add_output
  int32_t graph_noted;               // the first add_graph wrote its note (manager_graph.cpp)
  int32_t level_lent;                // serving a forwarding manager under its level (manager_level.cpp)
  // The head of the chain of the task's data-step output objects: each keeps
  // the next in its own data, links itself in when made and out when deleted.
  Object* datastep_head;
};

ManagerData* manager_data(Object* manager);
// The session's server, or null.
inline Object* manager_server(const ManagerData* d) {
  return d->base.session ? d->base.session->server.object : nullptr;
}

// The forwarding check that opens a request: true when the request went to
// the manager this one forwards to (its status in *status).
bool manager_forwarded(ManagerData* d, int32_t selector, int32_t count, AttributeItem* items, Status* status);
// The procedure-level name of a procedure name ("" when none runs).
std::string manager_procedure_name(std::string_view given);
// A manager serving a forwarding one and the forwarding one exchange their
// procedure-level state: directory, levels, string manager, attribute set and
// procedure name. Done once when the server starts the level it lends, and
// once more when the forwarding manager goes.
void manager_exchange_level(ManagerData* a, ManagerData* b);
// Starts the procedure level when its state is 0 or less.
Status manager_init(Object* self, ManagerData* d);
// The title flush before anything is sent: pending titles, then a pending page break.
Status manager_flush(Object* self, ManagerData* d);
// The titles (notes = false) or one note through the adapters' title request.
Status do_titles(Object* self, ManagerData* d, Object** array, int32_t count, bool notes, bool is_title,
                 OutputPathNode* parent, int32_t line);
// Counted selection entries (every destination's list, then the overall
// list) that apply to the path count down by one.
void count_selections(ManagerData* d, OutputPathNode* node, const ProcedureName* procedure);
// The convention of add_output and end_output: a failure is logged once and
// raised as a condition of the step (1016 for memory), and the request answers
// 0; out of memory and object-layer allocation pass unlogged.
Status manager_answer(Status s);

YOL_METHOD(manager_add_output);
YOL_METHOD(manager_end_output);
YOL_METHOD(manager_title);
YOL_METHOD(manager_note);
// The group requests (by_groups.cpp).
YOL_METHOD(manager_bygroup);
YOL_METHOD(manager_group);
YOL_METHOD(manager_bycast);
// The thin requests (manager_requests.cpp).
YOL_METHOD(manager_dataset);
YOL_METHOD(manager_dest);
YOL_METHOD(manager_query);
YOL_METHOD(manager_explorer);
YOL_METHOD(manager_element);
YOL_METHOD(manager_layout);
YOL_METHOD(manager_end_run);
YOL_METHOD(manager_add_model);
YOL_METHOD(manager_setget);
YOL_METHOD(manager_proxy);
// Graphs from the graph document's tables (manager_graph.cpp).
YOL_METHOD(manager_add_graph);
// Graphics segments and batch listings (manager_batch.cpp).
YOL_METHOD(manager_add_grseg);
YOL_METHOD(manager_batch);
// Ends every open batch listing, telling each owner it ended; a failure stops.
Status manager_end_open_batches(Object* self, ManagerData* d);
// Tells the output objects that depend on the manager that it is gone.
void manager_notify_gone(Object* self);
// Ends every open batch and detaches the print capture (the manager's end).
void manager_batch_release(Object* self, ManagerData* d);
