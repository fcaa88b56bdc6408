// Routines that every module working with the document store shares: finding
// the session's document manager, saving the user formats an output object
// needs into a document and loading them back, writing and reading the header
// that names a stored object's class, a growable byte buffer, and the message
// that names the kind of an entry.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/pools.h"
#include "host/core/status.h"
#include "yol/include/string_manager.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"

namespace docstatus {
constexpr Status not_saved = st::make(0x801221C3u);     // saving a format or an object header failed
constexpr Status not_restored = st::make(0x801221C2u);  // reading back formats or an object header failed
}  // namespace docstatus

// The prefix of the member that keeps a saved user format, below a document:
// "_formats_\" and the format's name.
constexpr char kSavedFormatsDirectory[] = "_formats_";

// The document entry record the document store hands to doctype: the entry's
// type flags at its start, its kind (0 to 4) four words later.
struct doc_entry {
  int32_t type_flags;
  int32_t reserved[3];
  int32_t kind;
};

// A growable byte buffer.
struct DocBuffer {
  int16_t capacity;
  int16_t length;
  uint8_t* bytes;
};

// The session's document manager (YOL.DOC_MANAGER), made on first use in the
// sub-context "__YOL_DOCMAN" of the context where the session's destination
// server runs; that context's end deletes it. 0x80122001 when there is no
// session control block; the status of its creation when that fails.
//
// The session runs on one thread: two tasks cannot ask for the manager at the
// same time, so the first use is not guarded by a lock.
Status docgdm(Object** manager);

// Saves one user format into a document: the format is loaded through a format
// stream (FORMAT.STREAM, made by the class factory of `object`) and, unless it
// lives in a permanent library, written as the member "_formats_\<name>" of the
// document. Nothing for an empty name or a name the host itself defines (0).
// 0x801221C3 on failure, also for a name that holds "\" or does not fit the
// member name.
Status docsf(Object* object, IsHandle document, const char* name, int32_t length);
// Loads every format saved in a directory of saved formats into the session,
// each read in the context of the pool's owner. 0x801221C2 on failure.
Status docrpf(Object* object, IsHandle directory, Pool* pool);

// Writes the object header (package and class name) into the member and, when
// a table is given, has the object persist itself (`persist_yourself` with the
// member, the table and the document handle as pointer items), answering its
// status. 0x801221C3 for a missing member or object or a failed write.
Status docstob(IsHandle member, Object* object, StringTable* table, IsHandle document);
// Reads an object header from a tagged stream, makes the object in the pool
// through the class factory with the owner as item 284, and has it restore
// itself (`restore_yourself` with the cursor, the owner and the argument).
// 0x801221C2 on any failure (a made object whose restore fails is deleted);
// 0x80122018 for a stored package name above 80 bytes or class name above 32.
Status docrsob(TaggedCursor* cursor, Pool* pool, Object* owner, Object* argument, Object** out);

// Sets the buffer to `length` bytes from `source`, or else from the cursor,
// which advances; neither gives zero bytes. A buffer without room gets it from
// the pool. 0x80000000 when the cursor holds fewer bytes (the buffer is then
// zero-filled); 0x80000803 when the pool is exhausted; 0x80122018 for a length
// outside 0..32767.
Status docsstr(DocBuffer* buffer, const void* source, TaggedCursor* cursor, int32_t length, Pool* pool);

// The handle (in the string manager) of the message that names the entry's
// kind; null for no entry. Always 0.
Status doctype(Object* string_manager, const doc_entry* entry, StringHandle* out);
