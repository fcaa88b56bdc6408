// Converting one registry value of a destination preference into the items of
// a preference entry.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/core/attribute.h"
#include "host/stores/registry.h"
#include "host/core/status.h"

struct Pool;
struct PreferenceEntry;
struct PreferenceRow;
struct SessionControlBlock;

// The server's preference state while it applies the preferences of a
// destination it opens (its attribute 1717).
constexpr int32_t kApplyingPreferences = -2;
constexpr int16_t kPathAttribute = 1870;

// What converting a value needs to know of the key being read.
struct PreferenceReading {
  Pool* pool;
  RegKey key;
  SessionControlBlock* block;
  PreferenceEntry* entry;
  int32_t server_state;   // attribute 1717 of the server, 0 without a server
  bool use_path_present;  // the key has the path-use value (looked at only while applying)
  int64_t use_path;       // its value, 0 when absent
};

// True when the entry holds an item of this id from index 1 on.
bool preference_item_present(const PreferenceEntry* entry, int16_t id);
// Appends an item unless one of its id is present; the entry grows as needed.
// st::out_of_memory when the pool gave out.
Status add_preference_item(Pool* pool, PreferenceEntry* entry, const AttributeItem& item);
// A counted-text item holding a copy of the text in the pool (length 0 and no
// text for an empty one); *status is st::out_of_memory when it could not be made.
AttributeItem preference_text(Pool* pool, int16_t id, std::string_view text, Status* status);

// Converts one value (registry kind 3 text or 5 integer; others are passed
// over) for its row into items of the entry; invalid values are reported.
Status convert_preference(PreferenceReading& reading, const PreferenceRow& row, std::string_view name, const char* data,
                          int32_t length, int32_t kind);
// The path item the server's preference state calls for: its saved path when
// the path-use value is yes, an empty text otherwise.
Status add_path_default(PreferenceReading& reading);
