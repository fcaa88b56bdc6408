// Item readers and owned texts of the text-output classes.
#include "destinations/generic/include/text/text_items.h"

#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/text/document.h"
#include "destinations/generic/include/text/environment.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "destinations/generic/include/text/text_ids.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"

namespace textout {

// Searches depth first: a nested list is searched at the place where it stands, so a match inside
// it wins over a later item of the outer array. `from` skips items of the outer array only. The
// result points into the caller's array, so writing through it changes the caller's item; a null
// array gives null.
AttributeItem* find_item(int32_t count, AttributeItem* items, int16_t id, int32_t from) {
  watch_item_read(id);
  for (int32_t i = from; items && i < count; ++i) {
    if (items[i].id == id) return &items[i];
    // The test against `items` stops a list that holds itself from recursing without end.
    if (items[i].id == kContinueList && items[i].type == ty::list && items[i].p.items != items)
      if (AttributeItem* found = find_item(items[i].v.counted.len, items[i].p.items, id)) return found;
  }
  return nullptr;
}

// Of several items with the same id the last one wins: ids 5, 7, 5 searched for 5 give index 2.
// Unlike find_item, this does not enter nested lists.
AttributeItem* find_last(int32_t count, AttributeItem* items, int16_t id, int32_t from) {
  AttributeItem* last = nullptr;
  for (int32_t i = from; items && i < count; ++i)
    if (items[i].id == id) last = &items[i];
  return last;
}

int64_t item_value(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte:
      return it.v.b;
    case ty::i16:
      return it.v.i16;
    case ty::i64:
      return it.v.i64;
    case ty::flag:
      return it.p.flag;
    case ty::dbl:
      // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<int64_t>(it.v.d);
    default:
      return it.v.i32;
  }
}

// Frees a text held in the pool, but not one in the inline area, which is part of the record
// itself. The record is reset before the new text is stored, so after a failure the old text is
// gone.
Status fill_gen_string(Pool* pool, GenString* s, std::string_view text) {
  if (s->text && s->text != s->inline_area && pool) pool_free(pool, s->text);
  *s = GenString{};
  if (text.size() <= static_cast<size_t>(kGenInline)) {
    // The pointer refers into this very record; a plain copy of the record would still point at
    // the source's inline area.
    s->text = s->inline_area;
    s->capacity = kGenInline;
  } else {
    int32_t length = 0;
    if (Status n = narrow_size(text.size(), "a formatted text", &length); failed(n)) return n;
    s->text = static_cast<char*>(pool_alloc(pool, length));
    if (!s->text) return st::out_of_memory;
    s->capacity = length;
  }
  if (!text.empty()) std::memcpy(s->text, text.data(), text.size());
  s->length = size32(text.size());
  return 0;
}

// Replaces the slot's text; an empty text releases the bytes and leaves a null pointer.
Status owned_set(Pool* pool, OwnedText* slot, std::string_view text) {
  int32_t length = 0;
  if (Status s = narrow_size(text.size(), "a kept text", &length); failed(s)) return s;
  // A text no longer than the one held goes into its bytes: a cell object
  // used again for the next cell of its row sets the same texts each time.
  if (slot->bytes && !text.empty() && length <= std::max(slot->length, slot->room)) {
    // memmove, because the new text may be a part of the one already held.
    std::memmove(slot->bytes, text.data(), text.size());
    slot->bytes[text.size()] = '\0';
    // Only length shrinks; room keeps the allocated size. After "abc" is put into a slot with room
    // 10, a text of 8 bytes still fits without a new allocation.
    slot->length = length;
    return 0;
  }
  char* copy = nullptr;
  if (!text.empty()) {
    copy = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(text.size()) + 1));
    if (!copy) return st::out_of_memory;
    std::memcpy(copy, text.data(), text.size());
  }
  // The old bytes go only after the copy is made, so a failed allocation leaves the slot as it was
  // and `text` may point into it.
  owned_free(pool, slot);
  slot->bytes = copy;
  slot->length = length;
  slot->room = length;
  return 0;
}

void owned_free(Pool* pool, OwnedText* slot) {
  if (slot->bytes) pool_free(pool, slot->bytes);
  slot->bytes = nullptr;
  slot->room = 0;
  slot->length = 0;
}

// Any selector other than set_attrs is answered as a read. The item then borrows the slot's bytes,
// which a later owned_set can overwrite or free.
Status owned_access(Object* self, OwnedText* slot, int32_t selector, AttributeItem* item) {
  if (selector == sel::set_attrs) {
    item->status = 0;
    return owned_set(self->pool, slot, item_text_of(*item));
  }
  item->type = ty::text;
  // The item's length is 16 bits wide, so a text of 70000 bytes is reported as 65534.
  item->v.counted.len = static_cast<uint16_t>(slot->length > 0xFFFE ? 0xFFFE : slot->length);
  item->p.text = slot->bytes ? slot->bytes : "";
  item->status = 0;
  return 0;
}

}  // namespace textout

Status special_chars_add(Pool* pool, SpecialChars* record, uint8_t c, std::string_view text) {
  if (record->count < 0 || record->count >= kSpecialMax) return st::no_fit;
  int32_t length = 0;
  if (Status s = narrow_size(text.size(), "a replacement text", &length); failed(s)) return s;
  Replacement r{};
  // A text that fits the replacement's own array is stored there; a longer one gets a pool block
  // that special_chars_clear frees.
  if (text.size() > sizeof r.text) {
    r.longer = static_cast<char*>(pool_alloc(pool, length));
    if (!r.longer) return st::out_of_memory;
    std::memcpy(r.longer, text.data(), text.size());
  } else if (!text.empty()) {
    std::memcpy(r.text, text.data(), text.size());
  }
  r.length = length;
  record->chars[record->count] = c;
  // The count rises last, so a failed add leaves the record unchanged. The character and its
  // replacement share an index, and a repeated character gets a second entry.
  record->replacements[record->count++] = r;
  return 0;
}

// Walks every slot, not just the first `count`, so the record must have been zeroed before its
// first use.
void special_chars_clear(Pool* pool, SpecialChars* record) {
  for (Replacement& r : record->replacements)
    if (r.longer) pool_free(pool, r.longer);
  std::memset(record, 0, sizeof *record);
}

// The resolved texts of a text-output environment are owned texts too: the
// LaTeX environment of the markup module keeps its own with this routine.
const char* genio_keep_text(Pool* pool, PoolVector<char*>* texts, std::string_view text) {
  auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(text.size()) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  if (!pool_vector_insert(pool, texts, texts->count, copy)) {
    // Until the vector has taken the copy nothing else refers to it, so it is freed here.
    pool_free(pool, copy);
    return nullptr;
  }
  return copy;
}
