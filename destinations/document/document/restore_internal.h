// Reading stored objects back: the routines restore_context, restore_output
// and restore_note share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/document/document/tree_internal.h"

namespace docst {
constexpr Status not_output = st::make(0x801221BBu);  // the entry holds no stored output
constexpr Status not_note = st::make(0x801221BAu);    // the entry is no note
constexpr Status damaged = st::make(0x801221C2u);     // a stored object or record that cannot be read
}  // namespace docst

class TaggedCursor;

// A member read whole, and a cursor over it (valid while the handle is open).
Status read_whole(IsHandle dir, const char* name, int32_t length, int32_t number, IsHandle* m, TaggedCursor* cursor);

// The count of a record ("li": 4 and the count), bounded by what is left of
// the member: a negative or huge count is damage, never a size.
Status record_count(TaggedCursor& c, int32_t* count);

// A counted record of a pool ("li" 4, count), read whole: its member, the
// cursor after the count, and the count.
Status read_pool_record(IsHandle store, std::string_view pool, int32_t number, IsHandle* m, TaggedCursor* cursor,
                        int32_t* count);

// A title set's objects into the caller's slots (a list item whose length is
// the room); the list comes back holding the number filled.
Status restore_titles(PathOpen& p, int32_t number, Pool* pool, AttributeItem* item);

// The output object stored in the pooled directory `dir` (of header `h`),
// restored with its name and label, its titles and footnotes added as notes.
Status restore_output_helper(PathOpen& p, IsHandle dir, const doc_entry_ext& h, std::string_view name,
                             std::string_view label, Pool* pool, Object** out);

// The note stored in the pooled directory `dir`, restored with its name and
// label (the ones stored when empty); *flag (when given) gets its flag byte.
Status restore_note_helper(PathOpen& p, IsHandle dir, std::string_view name, std::string_view label, Pool* pool,
                           Object** out, int32_t* flag);

// The template name of the output object stored as pool object `object`
// (empty when it names none, or is no output); the object is restored in a
// pool of its own, which goes before the call returns.
Status stored_template_name(PathOpen& p, int32_t object, std::string* text);
