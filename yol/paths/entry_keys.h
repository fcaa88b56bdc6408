// Entry headers of the document store and the routines that read and write
// their 16 keys and an entry's reference count.
//
// The item store keeps each document-store entry's 120-byte header
// (hostcm/entry_keys.h) as the entry's information block.
// The reference count is the item's use count.
//
// An entry is named by a directory handle, the entry's name (null for the
// handle's own item) with its length, and its entry number. Every routine first
// reads the store information (xysinfo) and returns its failure; a header that
// is missing or shorter than 120 bytes answers 0x80122018.
#pragma once
#include <cstdint>

#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "hostcm/entry_keys.h"

namespace keystatus {
// A key index outside 0..15.
constexpr Status bad_index = st::make(0x80122004u);
}  // namespace keystatus

// Key `*key` (0 to 15) of the entry header into `*key`.
Status docgky(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t* key);
// The 16 keys.
Status docgkys(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t keys[kDocEntryKeys]);
// Sets key `index` (0 to 15) to `value`; the header is rewritten only when the key changes.
Status docpky(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t index, int32_t value);
// Each value is the new key plus 1, or 0 to keep that key; the header is
// rewritten once, and only when a key changes.
Status docpkys(IsHandle directory, const char* name, int32_t length, int32_t number,
               const int32_t plus_one[kDocEntryKeys]);
// Raises the reference count by one.
Status docincr(IsHandle directory, const char* name, int32_t length, int32_t number);
// Lowers the reference count by one; an entry whose count was 1 is deleted
// instead. Both do nothing and answer 0 for a named entry with entry number 0.
Status docdecr(IsHandle directory, const char* name, int32_t length, int32_t number);
