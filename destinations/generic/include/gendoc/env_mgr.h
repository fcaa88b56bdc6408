// GENDOC.ENV_MGR: the environment manager every document owns. For each
// bracket (`env_start` 803 / `env_end` 804, sent on by the document) it finds or
// makes the environment that the style element, the override style and the
// event's items describe, keeps a most-recently-used cache of 20 environments
// and the stack of open ones (at most 100 deep). It also owns the document's
// tables of fonts and colours (`get_font` 884, `get_color` 883) and writes a
// style sheet of all the style's elements (`write_styles` 2049).
//
// Destination packages derive their own ENV_MGR classes without adding
// methods; they share this data block.
//
// Items of `env_start`: 380 the style element (object) or its name (text), 425
// (no cache), 1778, 1830 / 2348 override styles, 2342 raw; out items 853 (the
// environment), 852 (its resolved record, 115 slots) and 3758 (element name).
// All of the caller's items are also overlaid on the new environment.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "host/classes/classes.h"
#include "yol/include/yol_object.h"

struct PageGlobals;

constexpr int32_t kEnvCacheSize = 20;
constexpr int32_t kEnvStackDepth = 100;

constexpr int32_t kEnvEntryNameRoom = 32;

struct EnvCacheEntry {
  Object* element;           // the style element (or none)
  ObjectRef* override_ref;   // one of the cache references, or none
  int32_t count;             // event items mapped into slots when it was made
  Object* environment;
  AttributeItem* specified;
  AttributeItem* resolved;
  // The element's own name, once read for a bracket that gave none (a short
  // name only): the brackets that find the entry name their environment with
  // it without asking the element again.
  int32_t element_name_known;
  InlineText<kEnvEntryNameRoom> element_name;
  // One more than the environment's count of name writes when a bracket
  // last named it after the element (0: never): while it is still one more,
  // the environment still has that name.
  uint64_t named_at;
  // The last bracket that had this environment ended without releasing it:
  // the entry holds that reference too, and the next bracket that finds the
  // entry takes it over instead of binding the environment again.
  int32_t release_kept;
};

struct EnvMgrData : YolData {
  PageGlobals* globals;             // 1062 (accessor `set_global`)
  Object* string_manager;           // 866
  Object* style;                    // 380: element names are looked up here
  Object* base_style;               // the element last exported into the base environment
  int32_t base_style_valid;         // the base environment holds an export (of base_style)
  Object* base_environment;
  AttributeItem* base_record;
  ObjectRef override_ref;           // the override style last exported
  Object* override_environment;
  AttributeItem* override_record;
  Object* current;                  // 853
  AttributeItem* current_record;    // 852
  Object* fonts;                    // item 626
  Object* colours;                  // item 2255
  EnvCacheEntry cache[kEnvCacheSize];
  int32_t cache_count;
  ObjectRef cache_refs[kEnvCacheSize];
  int32_t style_flag;               // 1879
  ObjectRef stack[kEnvStackDepth];  // enclosing environments, innermost last
  int32_t depth;
  uint8_t warned[32];               // hash set of element names reported unknown
  Object* adapter;                  // 443
  Object* owned_string_manager;     // the one the manager made (kept until it is deleted)
  int32_t table_start;              // a table is being started: no cache
};

// The manager data inside a manager object of any level.
inline EnvMgrData* envmgr_data(Object* manager) {
  return reinterpret_cast<EnvMgrData*>(reinterpret_cast<char*>(manager) + sizeof(Object));
}

// What the last bracket left current: the environment, its resolved record
// and its name, as env_start and env_end answer them into 853, 852 and 3758.
struct EnvCurrent {
  Object* environment;
  AttributeItem* record;
  std::string_view name;
};
inline EnvCurrent envmgr_current(Object* manager) {
  const EnvMgrData* m = envmgr_data(manager);
  Object* current = m->current;
  return {current, m->current_record, current ? genenv_data(current)->name.view() : std::string_view{}};
}

// The table-start flag: while it is set the manager neither takes an
// environment from its cache nor stores one there. Documents set it around the
// creation of a table; it is mirrored into the page globals when there are some.
void envmgr_set_table_start(Object* manager, bool on);
bool envmgr_table_start(Object* manager);

// The set-up of GENDOC.ENV_MGR (package "gendoc", class "env_mgr").
Status envmgr(ClassRequest* request);
