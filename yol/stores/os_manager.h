// YOL.OS_MANAGER: the template-store path of a session. The path is an ordered
// list of item stores through which template names are looked up (the first
// store that holds a name wins) and into which templates are written (the first
// store that may be written). This header holds the manager's data, the path
// entry, and the routines its methods share: opening an entry's store with the
// store-type marker, the lock, and the entries themselves.
//
// Layout of a template store: the root holds the marker (the entry information
// block F0 0D 00 02, and the member "_storetype_" with one int32 2) and one
// folder per first level of the names in it. A name of levels a.b.c lives at
// the item path a\b\c: a and a\b are folders; a\b\c is the template's
// directory (members "_type_", "_def_", "_strings_") or a link whose one "*S"
// record holds the item path of the template it stands for. Each of them
// carries a 40-byte item record (see TemplateItemRecord).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/stores/itemstore.h"
#include "host/core/tasks.h"
#include "yol/include/yol_object.h"
#include "yol/paths/store_access.h"
#include "yol/core/tracing.h"

namespace osmst {
constexpr Status not_restored = st::make(0x80122032u);        // no template of that name
constexpr Status not_written = st::make(0x80122033u);         // written in no store
constexpr Status folder_is_template = st::make(0x801220A0u);  // a folder level is a template
constexpr Status wrong_level_kind = st::make(0x801220A1u);    // a level is not of the kind wanted
constexpr Status store_not_found = st::make(0x80122141u);     // no such store, or not in it
constexpr Status not_found_note = st::make(0x00122141u);      // the note form, logged by delete_tmpl
constexpr Status not_template_store = st::make(0x80122148u);
constexpr Status replaced = st::make(0x00122236u);  // note: an existing template was replaced
}  // namespace osmst

constexpr int32_t kPathLibraryLength = 8;
constexpr int32_t kPathMemberLength = 32;
constexpr int32_t kAppendPosition = 943;
constexpr int32_t kPathDepthLimit = 32;  // stores visited and links followed in one lookup
constexpr uint8_t kTemplateStoreMarker[4] = {0xF0, 0x0D, 0x00, 0x02};
constexpr int32_t kTemplateStoreType = 2;
constexpr char kStoreTypeMember[] = "_storetype_";

// One store on the path.
struct PathEntry {
  PathEntry* next;
  char library[kPathLibraryLength];  // blank-padded; all blanks: the default library
  int16_t member_length;
  char member[kPathMemberLength];
  int32_t access;       // osaccess
  int32_t open_mode;    // 1 read, 2 write new, 8 update
  int32_t write_count;  // successful opens since the entry was made
  IsHandle store;       // the open store, or 0
  char separator;       // separates the levels of a template name; default "."
  bool damage_told;     // the store was found damaged, and the log says so
};

// One saved path (a stack: `save` pushes, `previous` pops).
struct SavedPath {
  SavedPath* newer;
  SavedPath* older;
  PathEntry* first;
  PathEntry* last;
};

struct OsManagerData {
  YolData yol;  // the root class's words come first
  PathEntry* first;
  PathEntry* last;
  SavedPath* saved;
  char* scratch;  // text buffer of the verification, grown on demand
  int32_t scratch_size;
  int32_t lock_live;
  TaskLock lock;  // guards everything above
};

// The manager's data.
OsManagerData* osm_data(Object* manager);

// Takes the manager's lock for a scope, unless the calling task holds it
// already (then the scope neither takes nor releases it).
class OsmLock {
 public:
  explicit OsmLock(OsManagerData* d);
  ~OsmLock();
  OsmLock(const OsmLock&) = delete;
  OsmLock& operator=(const OsmLock&) = delete;
  Status status() const { return status_; }

 private:
  TaskLock* lock_ = nullptr;
  Status status_ = 0;
};

// ---- Entries ----
// Fills an entry (not linked): the library blank-padded (at most 8 characters
// used), the member (1 to 32 characters, else lib_st::bad_name with the member
// as substitution), open mode 1, no store.
Status osm_fill_entry(PathEntry* e, std::string_view library, std::string_view member, int32_t access, char separator);
// A new entry from the manager's pool; 0x80000803 when none can be had.
Status osm_new_entry(Object* manager, const PathEntry& model, PathEntry** out);
// Closes the entry's store (mode 1, a failure logged) and frees it; the status of the closing.
Status osm_free_entry(Object* manager, PathEntry* e);
// Closes and frees every entry of a chain; the status of the last failed closing.
Status osm_free_chain(Object* manager, PathEntry* first);
// Closes every open store of the current path (mode 1, each failure logged);
// the status of the last failed closing.
Status osm_close_stores(OsManagerData* d);

// The library without trailing blanks, "" when blank.
std::string osm_entry_library(const PathEntry& e);
// The library without trailing blanks, the default library for a blank one.
std::string osm_shown_library(const PathEntry& e);
// The same, blank-padded to 8 characters.
std::string osm_padded_library(const PathEntry& e);
std::string osm_entry_member(const PathEntry& e);
// LIBRARY.MEMBER of the entry's store (default library for a blank one).
Status osm_store_path(const PathEntry& e, std::string* path);
// "READ", "WRITE" or "UPDATE".
const char* osm_access_text(int32_t access);

// Opens the entry's store for reading or for writing (closing a handle it
// holds first), with the store-type check. The failures of a store carry its
// path as substitution: 0x8001F89E (may not be written), 0x8001F8A0,
// 0x80122141 (no such store), 0x80122148 (a store of another kind).
Status osm_open_entry(PathEntry* e, bool for_writing);
// Opens the entry for reading unless its store is open already.
Status osm_ensure_readable(PathEntry* e);
// Opens the entry for writing unless its store is open for writing already.
Status osm_ensure_writable(PathEntry* e);
// Closes the entry's store, if open (mode 0 or 1); the status of the closing.
Status osm_close_entry(PathEntry* e, int32_t mode);
// True when the open record's information block (when there is one) is the
// template-store marker, compared over its length, at most 4 bytes.
bool osm_marker_matches(const void* info, int32_t length);

// An int32 from an item of any integer or flag type.
int32_t osm_item_int(const AttributeItem& item);
// The text of a counted-text item ("" for any other type).
std::string_view osm_item_text(const AttributeItem& item);

// ---- Methods (bound by the set-up in os_manager.cpp) ----
// os_manager_path.cpp
YOL_METHOD(osm_add);
YOL_METHOD(osm_remove);
YOL_METHOD(osm_clear);
YOL_METHOD(osm_save);
YOL_METHOD(osm_previous);
YOL_METHOD(osm_copypath);
YOL_METHOD(osm_reverse);
YOL_METHOD(osm_remove_dups);
// os_manager_show.cpp
YOL_METHOD(osm_query);
YOL_METHOD(osm_show);
YOL_METHOD(osm_set_macro_var);
YOL_METHOD(osm_writable);
#undef OSM_METHOD
