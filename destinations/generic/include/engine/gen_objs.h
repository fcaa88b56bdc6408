// Live-object registries: growable arrays of the generic objects that a
// document, table, row or minipage owns, so that the owner can release them.
#pragma once
#include <cstdint>

struct Object;
struct Pool;

struct GenObjects {
  Object** items;
  int32_t count;
  int32_t capacity;
  Pool* pool;
};

// Allocates `capacity` entries (none for 0; a failed allocation leaves capacity 0). 0.
int32_t init_gen_objs(GenObjects* r, int32_t capacity, Pool* pool);
// Appends; a full registry grows to capacity * 2 + 25. The new count, or 0
// when growing failed (the entries stay as they were).
int32_t add_gen_obj(GenObjects* r, Object* object);
// Removes n entries from index on; the new count.
int32_t lose_gen_objs(GenObjects* r, int32_t index, int32_t n);
// Removes and answers the last entry (null when empty).
Object* pop_gen_obj(GenObjects* r);
// The index of the first entry holding the object, or -1.
int32_t find_gen_obj(const GenObjects* r, const Object* object);
// Clears the first entry holding the object; its index, or -1.
int32_t zero_gen_obj(GenObjects* r, const Object* object);
// Frees the entries; count and capacity 0. 0.
int32_t term_gen_objs(GenObjects* r);
