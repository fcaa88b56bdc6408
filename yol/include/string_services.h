// The string services of the exported vector: plain functions through which
// every module keeps its texts in a string store. Each builds the items of a
// YOL.STRING_MANAGER method and calls it on the store. Most use the store of
// the calling task; those with a manager argument take null for that store.
//
// Texts are (address, length); a length of -1 means zero-terminated. The
// formatted services take a format text and its arguments (the store's format
// language). A service that returns a handle returns null when there is no
// store, the text is null or empty, or the store kept nothing.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "yol/include/string_manager.h"
#include "yol/include/string_unique.h"

namespace svcstatus {
// yolsmem: no string set, a set without its eye-catcher, or a size below 1.
constexpr Status bad_memory_request = st::make(0x8012200Du);
}  // namespace svcstatus

// Adding texts and messages.
StringHandle yoltxt(const char* text, int32_t length);
StringHandle yolstxt(Object* manager, const char* text, int32_t length);
StringHandle yoltxts(const char* format, int32_t length, ...);
StringHandle yolstxs(Object* manager, const char* format, int32_t length, ...);
// As yoltxt and yoltxts, the result made a valid ordinary name (name mode 3).
StringHandle yolznam(const char* text, int32_t length);
StringHandle yolznms(const char* format, int32_t length, ...);
// A host message (table, number); the "s" forms give null for a null manager.
StringHandle yolmsg(int32_t table, int32_t number);
StringHandle yolsmsg(Object* manager, int32_t table, int32_t number);
StringHandle yolmsgs(int32_t table, int32_t number, ...);
StringHandle yolsmgs(Object* manager, int32_t table, int32_t number, ...);

// Expands a string into the store's scratch buffer and answers its address and
// length there. The text stays valid only until the next expansion that uses
// that store's scratch buffer (any yolgstr, yolsfmt, `get` without a buffer or
// `add` with arguments on the same store): copy it, or use yolgstr_copy.
// Named references are left as written. 0x80122002 without a store, else the
// status of `get`.
Status yolgstr(Object* manager, StringHandle handle, const char** text, int32_t* length);
// The expanded text as a string of the caller's own (empty on failure, whose
// status goes to *status when given).
std::string yolgstr_copy(Object* manager, StringHandle handle, Status* status = nullptr);

// The length of a string; 0 without a store or for a null handle.
int32_t yolslen(StringHandle handle);
// The stored text of a text string without arguments, read in place (valid as
// long as its store); null and 0 for messages, formatted strings and null or
// damaged handles. The manager is not used. Always 0.
Status yolsraw(Object* manager, StringHandle handle, const char** text, int32_t* length);

// Formats a text with its arguments into the store's scratch buffer (at most 16
// arguments, no data-source objects) and answers the buffer's address and the
// length, with the same lifetime as yolgstr's text. Nothing (null, 0) without a
// store, without a format or for length 0. Always 0.
Status yolsfmt(Object* manager, const char* format, int32_t length, const char** text, int32_t* out_length, ...);
// The formatted text as a string of the caller's own.
std::string yolsfmt_copy(Object* manager, const char* format, int32_t length, ...);

// Takes size bytes in a string set's pages for the caller: mode 1 aligns them on
// 8 bytes. *size becomes the granted size (at most the page size - 4). With
// check flag 0 the task must have a store (else 0x80122002). No memory: null,
// 0 and 0x80000803.
Status yolsmem(int32_t check, StringSet* set, void** address, int32_t* size, int32_t mode);

// Makes *handle a name (see `unique`): registry, maximum length, name mode,
// uniqueness flag, pool for nodes. A null handle pointer resets the registry.
// On failure *handle becomes null. 0x80122002 without a store.
Status yoluniq(Object* manager, Pool* pool, NameNode** registry, StringHandle* handle, int32_t max_length,
               int32_t mode, int32_t uniqueness);
