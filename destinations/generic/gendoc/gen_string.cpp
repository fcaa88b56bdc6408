// Formatted strings: the buffer, its growth, and walking its commands for the
// references it holds. The translation of user text is in gen_translate.cpp.
#include "destinations/generic/include/gendoc/gen_string.h"

#include <cstring>

#include "destinations/generic/gendoc/gen_walk.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "host/core/assert.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

// Makes room for `more` bytes beyond the current length, first in the string's inline area, then
// in a pool block. Length and contents stay the same, but `text` may move, so pointers into it
// must be taken again afterwards.
bool gen_reserve(Pool* pool, GenString* s, int32_t more) {
  YOL_ASSERT(s && more >= 0);
  if (s->text == nullptr) s->capacity = 0;
  // Summed in 64 bits, so a length near INT32_MAX cannot wrap and pass the capacity test.
  const int64_t want = static_cast<int64_t>(s->length) + more;
  if (want <= s->capacity) return true;
  if (want <= kGenInline) {
    s->text = s->inline_area;
    s->capacity = kGenInline;
    return true;
  }
  const int64_t size = want + kGenSlack;
  if (size > INT32_MAX || !pool) return false;
  char* block;
  if (s->text && s->text != s->inline_area) {
    // Only a pool block can be reallocated; the inline area is part of the GenString itself, so
    // its bytes are copied into a new block instead.
    block = static_cast<char*>(xmrealc(pool, s->text, size));
  } else {
    block = static_cast<char*>(pool_alloc(pool, size));
    if (block && s->length > 0) std::memcpy(block, s->inline_area, static_cast<size_t>(s->length));
  }
  if (!block) return false;
  s->text = block;
  s->capacity = static_cast<int32_t>(size);
  return true;
}

// Bit 1 of `mode` selects release, with bit 4 setting the `keep` item; without bit 1 each live
// environment is bound. The walk has no early exit here, so `stop` makes the remaining calls do
// nothing after a failure. References handled before the failure stay as they are.
Status envScan(const char* text, int32_t length, Pool*, int32_t mode) {
  Status last = 0;
  bool stop = false;
  gen_walk_references(text, length, [&](char kind, uint64_t handle) {
    if (stop || kind != esc::environment) return;
    AttributeItem* record = gen_ref_record(handle);
    Object* environment = record ? record[gen_record_self_slot()].v.obj : nullptr;
    if (!environment) return;  // names nothing live: no reference
    last = (mode & 1) ? send(environment, sel::release, item_i32(attr::keep, (mode & 4) ? 1 : 0))
                      : send(environment, sel::bind);
    if (failed(last)) stop = true;
  });
  return last;
}

// The bytes are already part of the string when binding starts, so a failed bind leaves them in
// place. `text` must lie outside the string's own buffer, which the reserve may move.
Status gen_append_formatted(Pool* pool, GenString* s, const char* text, int32_t length) {
  if (length <= 0) return 0;
  if (!gen_reserve(pool, s, length)) return st::reported;
  std::memcpy(s->text + s->length, text, static_cast<size_t>(length));
  s->length += length;
  return envScan(s->text + s->length - length, length, pool, envscan::bind);
}

Status set_gen_string(PageGlobals* globals, Pool* pool, GenString* s, const char* text, int32_t length,
                      int32_t split, int32_t flags) {
  YOL_ASSERT(s);
  // Must come before the length is cleared, since the scan finds the old references in those
  // bytes. The buffer itself is kept for the new text.
  if (s->text && s->length > 0) envScan(s->text, s->length, pool, envscan::release);
  s->length = 0;
  return append_gen_string(globals, pool, s, text, length, split, flags);
}

Status free_gen_string(Pool* pool, GenString* s) {
  if (!s) return 0;
  Status last = 0;
  if (s->text && s->length > 0) last = envScan(s->text, s->length, pool, envscan::release);
  if (s->text && s->text != s->inline_area && pool) pool_free(pool, s->text);
  // Zeroing happens even when a release failed, so a second call finds no text and returns 0.
  std::memset(s, 0, sizeof *s);
  return last;
}
