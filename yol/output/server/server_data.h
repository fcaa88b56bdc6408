// The instance data of YOL.SERVER and the constants of its methods.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "host/core/tasks.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_object.h"

// The server's own bits of the session option flags.
namespace servopt {
constexpr uint32_t internal_document_open = 0x80;
constexpr uint32_t results_tracking = 0x100;
constexpr uint32_t graphics_mask = 0x4020;  // statistical graphics or the static graph document
constexpr uint32_t results_off = 0x4000000;
constexpr uint32_t replaying = 0x8000000;
}  // namespace servopt

namespace servstatus {
constexpr Status owned_elsewhere = st::make(0x8012209Eu);  // the server is owned by another step
constexpr Status no_class = st::make(0x80122003u);         // new_oda without package or class
constexpr Status no_record = st::make(0x8000801Eu);
constexpr Status not_opened = st::make(0x80000000u);
}  // namespace servstatus

class SelectionIndex;

constexpr int32_t kSubsetMax = 15;
constexpr int32_t kProcedureNameMax = 31;
constexpr int32_t kPassOnMax = 35;  // entry 0 included

struct ServerData {
  YolData base;
  SessionControlBlock* session_again;
  TaskContext* step_context;
  ProcedureName procedure;
  ProcedureName saved_procedure;
  int64_t owner;
  SelectionEntry* free_entries;
  SelectionList overall;
  int32_t subset_count;  // -1: no subset
  int32_t init_seen;
  int32_t preference_state;  // -1 not applied, -2 being applied, 0 applied
  int32_t end_of_run;
  int32_t step_in_progress;
  int32_t open_count;  // attribute 3642: open destinations other than the internal document
  int64_t connection_counter;
  int64_t subset[kSubsetMax];
  int64_t run_mode;
  int64_t top_level_counter;
  TaskLock* lock;  // made in new, gone in delete
  DestinationRecord* destinations;
  DestinationRecord* connections;
  DestinationRecord* free_records;
  // The results tree (results_tree.h): the store and its root directories
  // (0 without a results window), the page table and the notice buffer.
  IsHandle results_store;
  IsHandle pages_dir;
  IsHandle glinks_dir;
  IsHandle dslinks_dir;
  IsHandle doclinks_dir;
  int64_t* page_current;  // 100 entries each, allocated together
  int64_t* page_cache;
  int64_t page_entries;  // entries stored so far in the session
  int32_t cached_page;   // copy held in page_cache; -1 none
  int32_t current_page;  // copy page_current will become
  int32_t cache_changed;  // page_cache differs from its stored copy
  int32_t message_capacity;  // 32-bit: a notice may be longer than 32,767 bytes
  uint8_t* message_buffer;
  int64_t results_serial;
  SelectionIndex* selection_index;  // made with the first entry, gone in delete
  uint64_t records_changed;         // counts destination records opened and closed
  int64_t front_place;              // the places of the first and last records given
  int64_t back_place;
  uint64_t hearers_checked;         // records_changed + 1 when `event_heard` was found
  int32_t event_heard;              // some open destination has a routine for `event`
};

// The server's data, for code outside its methods.
ServerData* server_data(Object* server);
// True for the session's YOL.SERVER object (its own class, not a look-alike).
bool is_session_server(const Object* o);
// The server's pool (its own object's pool).
inline Pool* server_pool(Object* server) { return server->pool; }
