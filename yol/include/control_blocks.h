// The per-session and per-task blocks of the output system.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"

// Bits of the session trace mask.
namespace trace {
constexpr uint32_t methods = 0x1;         // "Entered."/"Exited." lines
constexpr uint32_t datasets = 0x40;
constexpr uint32_t return_codes = 0x80;
constexpr uint32_t output = 0x100;
constexpr uint32_t valid_names = 0x800;
constexpr uint32_t generic_names = 0x1000;
constexpr uint32_t labels = 0x2000;
constexpr uint32_t template_proc = 0x8000;
constexpr uint32_t listing = 0x10000;
constexpr uint32_t edit_restore = 0x20000;
constexpr uint32_t notes = 0x40000;
constexpr uint32_t excluded = 0x80000;
constexpr uint32_t all = 0xFFFFFFFFu;
}  // namespace trace

// Bits of the session option flags.
namespace sessopt {
constexpr uint32_t statgraph = 0x20;
constexpr uint32_t monitor_started = 0x100;
// VERIFY's three levels (one of them at most is set): shipped templates are
// checked and a mismatch warned about, or refused, or check values are written.
constexpr uint32_t verify_warn = 0x200;
constexpr uint32_t verify_error = 0x800;
constexpr uint32_t verify_generate = 0x1000;
constexpr uint32_t rbest = 0x400;  // RBEST: numbers printed in their best form
constexpr uint32_t static_graph = 0x4000;
constexpr uint32_t no_proc_title = 0x100000;
constexpr uint32_t proc_title_set = 0x2000000;
constexpr uint32_t no_results = 0x4000000;
constexpr uint32_t keep_list_objects = 0x8000000;
constexpr uint32_t decimal_align = 0x10000000;
constexpr uint32_t use_gopt = 0x40000000;
constexpr uint32_t formchar_noted = 0x20000000;  // the FORMCHAR note was written this session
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
  int32_t use_count; // users that need the document kept across a run's end or a disconnection
  int32_t timestamps;  // add_graph writes STG_TIMESTAMP lines around each graph
  char reserved[36];
};

// A text the session owns, with the room it has.
struct RoomText {
  int32_t room;
  int32_t length;
  char* text;
};

// How statistical graphics are made; set by the GRAPHICS statement.
namespace graphpersist {
constexpr int32_t none = 0;
constexpr int32_t proc = 1;
constexpr int32_t run = 2;
}  // namespace graphpersist
namespace antialias {
constexpr int32_t off = 1;
constexpr int32_t on = 2;
}  // namespace antialias

struct GraphOptions {
  int32_t persistence;   // graphpersist
  RoomText image_format;  // "STATIC" unless set
  int32_t timer;
  int32_t antialias;     // antialias::on unless set
  RoomText image_name;
  int32_t border;
  int32_t test;
  int64_t image_counter;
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
  GraphOptions graph_options;
  RoomText procedure_label;    // PROCLABEL
  RoomText report_tagset;      // the tagset of the report destination, from the registry
  int32_t directory_counter;   // the last output-path level number handed out
  int32_t markup_body_counter; // the next number of a session-numbered markup body file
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
