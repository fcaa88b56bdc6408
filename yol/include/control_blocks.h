// The per-session and per-task blocks of the output system.
#pragma once
#include <cstdint>

#include "host/classes.h"
#include "host/pools.h"
#include "host/tasks.h"

// Bits of the session trace mask.
namespace trace {
constexpr uint32_t methods = 0x1;         // "Entered."/"Exited." lines
constexpr uint32_t template_proc = 0x8000;
constexpr uint32_t edit_restore = 0x20000;
}  // namespace trace

// Bits of the session option flags.
namespace sessopt {
constexpr uint32_t statgraph = 0x20;
constexpr uint32_t verify_shipped = 0x200;
constexpr uint32_t verify_shipped2 = 0x800;
constexpr uint32_t write_check_values = 0x1000;
constexpr uint32_t print_numbers = 0x400;
constexpr uint32_t static_graph = 0x4000;
constexpr uint32_t keep_list_objects = 0x8000000;
}  // namespace sessopt

struct CountedText {
  int16_t length;
  int16_t capacity;
  const char* text;
};

// Identity and object of the static graph document's destination, and its kind.
struct StaticGraphRecord {
  int64_t identity;
  Object* destination;
  CountedText name;  // "STATIC"
  int32_t kind;      // 2
  char reserved[44];
};

struct PreferenceRow {
  uint64_t flag;
  int32_t message;     // number of the message whose text names the preference
  int32_t attribute;   // the item id the value becomes
  char* name;          // the message's text, read at session start
  int32_t name_length;
  int32_t reserved;
};
static_assert(sizeof(PreferenceRow) == 32);

// One destination's preferences: item 0 the kind's key name (id 525 when the
// destination is to be opened at start-up), items 1 and 2 the instance's key
// name (ids 103 and 2700), then one item per recognised value.
struct PreferenceEntry {
  int16_t capacity;
  int16_t count;
  AttributeItem* items;
};

struct PreferenceList {
  int16_t capacity;
  int16_t count;
  PreferenceEntry* entries;
};

struct LibraryRecord {
  uint8_t flags;
  char name[8];
  int32_t more_flags;
  Session* session;
};

struct SessionControlBlock {
  uint32_t trace_mask;  // first field: objects test it through their first word
  TaskContext* context;
  Session* host_session;
  ObjectRef server;
  Object* path_manager;
  Object* statement;
  uint32_t* crc_table;
  uint32_t options;
  ObjectRef report_client;
  void* results_window;
  int32_t decimals_limit;
  void* object_store_index;
  ObjectRef doc_manager;
  int32_t encoding_kind;
  StaticGraphRecord* static_graph;
  int64_t graphics_identity;
  Object* graphics_destination;
  PreferenceRow* preferences;
  PreferenceList destination_preferences;
  LibraryRecord library;
  Pool* block_pool;
  // Inline escapes in user text (ESCAPECHAR): the off switch, the escape
  // character, the characters that open and close a function's arguments,
  // and the fourth character.
  uint8_t escape_off;
  uint8_t escape_char;
  uint8_t function_open;
  uint8_t function_close;
  uint8_t fourth_char;
  int64_t saved_preference;   // the last value of the path-use preference (message 625)
  int32_t preference_changed;  // set when a key's value of it differs from the saved one
  CountedText saved_path;      // the server's path default (attribute 1870)
};

namespace tcbkind {
constexpr int32_t destination = 0;
constexpr int32_t procedure = 1;
constexpr int32_t procedure_plain = 2;  // sized like 1, without a string manager
}  // namespace tcbkind

struct TaskControlBlock {
  int32_t kind;
  Object* principal;
  Object* string_manager;  // kinds 1 and 2 only
  Pool* string_pool;
};

constexpr int32_t kPreferenceRows = 29;

SessionControlBlock* yolggcb(TaskContext* context);
SessionControlBlock* yoltini(TaskContext* context);
TaskControlBlock* yolilcb(TaskContext* context, int32_t kind);
void xam_register(Session* host_session, SessionControlBlock* block);
void exitgcb(TaskContext* context, int32_t handle);
void exitlcb(TaskContext* context, int32_t handle);
