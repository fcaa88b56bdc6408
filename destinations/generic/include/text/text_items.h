// Small readers of attribute items shared by the text-output classes: find an
// item by id (following a continuation list), read it as an integer, a text or
// an object, and keep an owned copy of a text in an object's pool.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"

struct GenString;

namespace textout {

// A counted text held by an object: bytes from the object's pool and a length.
struct OwnedText {
  char* bytes;
  int32_t length;
  // The bytes held (without the zero byte): a later text of up to this many
  // goes into them. Set only by owned_set; 0 also for bytes set otherwise.
  int32_t room = 0;
};
static_assert(sizeof(OwnedText) == sizeof(char*) + 2 * sizeof(int32_t));

// The first item with the id among the items, or in a continuation list (174).
AttributeItem* find_item(int32_t count, AttributeItem* items, int16_t id, int32_t from = 0);
// The last item with the id (from `from` on), without following continuations.
AttributeItem* find_last(int32_t count, AttributeItem* items, int16_t id, int32_t from = 0);
// An item's value as an integer, whatever its integer type.
int64_t item_value(const AttributeItem& it);
// A counted text item's bytes; a length of 0xFFFF means zero-terminated.
// Inline: a table reads one for each of its cells.
inline std::string_view item_text_of(const AttributeItem& it) {
  if (it.type != ty::text || !it.p.text) return {};
  if (it.v.counted.len == 0xFFFF) return {it.p.text, std::strlen(it.p.text)};
  return {it.p.text, it.v.counted.len};
}

// Replaces an owned text by a copy of `text` (empty: none); 0 or out of memory.
Status owned_set(Pool* pool, OwnedText* slot, std::string_view text);
void owned_free(Pool* pool, OwnedText* slot);
inline std::string_view owned_view(const OwnedText& t) {
  return {t.bytes ? t.bytes : "", t.bytes ? size_t(t.length) : 0};
}
// Serves a get or set of an owned text attribute through an accessor call.
Status owned_access(Object* self, OwnedText* slot, int32_t selector, AttributeItem* item);

// Puts a text, as it stands, into a caller's formatted string: inline when
// it fits, else a block of the pool (the caller frees it with the same pool).
Status fill_gen_string(Pool* pool, GenString* s, std::string_view text);

}  // namespace textout
