// Looking templates up along the template-store path: YOL.OS_MANAGER's
// `restore` (163) and `ptype` (103), the restore cache, template names as item
// paths, the item record of a template store's levels and the check value of
// shipped templates.
//
// restore items: [0] the name (a StringHandle, or a counted text added to the
// string manager of item 1), [1] the string manager, [2] the restore cache (an
// object, or none), [3] out: the object; then optionally 305 library and 306
// member (look only in that store), 2971 and 2972 (pointers to an int16 length
// followed by 8 resp. 32 characters) that receive the store where the lookup
// ended. The first store of the path that holds the name wins; links are
// followed through the whole path, at most 32 stores and links in all.
//
// ptype items: [0] the name (text), [1] out: the item's kind (4 directory, 64
// link), [2] and [3] out: a link's target and label (texts), or for a
// directory [2] the kind of its item record (1 folder, 2 template); then
// optionally 305/306 and 103 (not 0: no link texts).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/status.h"

// The 40-byte item record of a folder (kind 1), template directory or link
// (kind 2), big-endian: 0 uint32 check value, 4 zero, 8 int64 2 (0 for a
// folder), 16 int32 kind, 20-39 zero. A store may carry a 4-byte record that
// holds only the check value.
constexpr int32_t kItemRecordSize = 40;
namespace itemkind {
constexpr int32_t folder = 1;
constexpr int32_t item = 2;        // a template's directory or a link
constexpr int32_t old_folder = 2;  // the host's kinds for a 4-byte record
constexpr int32_t old_item = 3;
}  // namespace itemkind
void encode_item_record(uint32_t check_value, int32_t kind, uint8_t out[kItemRecordSize]);
// The kind of a stored record: its kind field when it is longer than 4 bytes,
// else host_kind; the check value when the record has one.
int32_t item_record_kind(const uint8_t* record, int32_t length, int32_t host_kind);
bool item_record_check_value(const uint8_t* record, int32_t length, uint32_t* value);

// The fixed suffix appended to a name before its check value is computed.
constexpr char kCheckSuffix[] = "!YOLT";
static_assert(sizeof kCheckSuffix - 1 == 5);
// The check value of a template name: the CRC-32 (polynomial 0x04C11DB7, most
// significant bit first, register all ones, no final inversion) of the name
// upper-cased, without a leading ".", followed by kCheckSuffix. table: the
// session's CRC table, or null (then computed without one).
uint32_t template_check_value(const uint32_t* table, std::string_view name);

// A template name as an item path: one leading separator dropped, every
// separator turned into "\". lib_st::bad_name (the name as substitution) for an
// empty name or level, a zero byte, or a "\" inside a level (which would
// reach other directories of the store).
Status template_item_path(std::string_view name, char separator, std::string* path);

// ---- The restore cache ----
// A cache is a Collection.AssociativeArray keyed by the StringHandle of a name
// (an int64 item). The objects restored into it come from its pool and belong
// to it: whoever receives one from a lookup must not delete it. The cache keeps
// the list of what it owns (each object once, under however many names it is
// cached), so that releasing it deletes every object exactly once.

// Makes a cache in a pool of its own (released with restore_cache_release).
Status restore_cache_new(TaskContext* context, Object** cache);
// Caches an object under a name handle, and makes the cache its owner.
Status restore_cache_add(Object* cache, const void* name, Object* object);
// The object cached under a name handle; st::assoc_absent when none.
Status restore_cache_find(Object* cache, const void* name, Object** object);
// Forgets a name (the object stays owned by the cache).
Status restore_cache_forget(Object* cache, const void* name);
// True when the cache owns the object.
bool restore_cache_owns(Object* cache, const Object* object);
// The object for which a lookup made the cache (the template that keeps it),
// or null for a cache that a caller gave.
Object* restore_cache_keeper(Object* cache);
// The cache made by restore_cache_new whose pool the object lives in, or null.
Object* restore_cache_of(const Object* object);
// Lets go of an object that a restore without a cache handed out: the keeper
// of the cache the lookup made releases that whole cache (every object in it,
// once); another object of such a cache stays the cache's; an object of no
// made cache is deleted. Objects from a cache that the caller gave go only
// with that cache (restore_cache_release).
void restore_cache_drop(Object* object);
// Deletes every object the cache owns except `deleting` (an object whose own
// delete is running), each once, then the cache. Answers the pool that
// restore_cache_new made for the cache, which the caller drops once `deleting`
// is gone (null for another cache). A null cache answers null.
Pool* restore_cache_release(Object* cache, Object* deleting);

// ---- Methods of YOL.OS_MANAGER (bound by its set-up) ----
Status osm_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable* callable);
Status osm_ptype(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable* callable);
