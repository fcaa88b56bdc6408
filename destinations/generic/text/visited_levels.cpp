/*
 * Keeps level numbers in a growable pool array, appended in call order with a second field of 0
 * and found again by linear scan.
 */
#include "destinations/generic/include/text/visited_levels.h"

#include "host/core/pools.h"

namespace textout {

VisitedLevel* visited_find(VisitedLevels* v, int32_t level) {
  for (int32_t i = 0; i < v->count; ++i)
    if (v->levels[i].level == level) return &v->levels[i];
  return nullptr;
}

// Does not look for duplicates; visited_find returns the first match. Capacity goes 16, 32, 64.
Status visited_add(Pool* pool, VisitedLevels* v, int32_t level) {
  if (v->count == v->capacity) {
    const int32_t capacity = v->capacity ? v->capacity * 2 : 16;
    const int64_t bytes = int64_t{capacity} * int64_t{sizeof(VisitedLevel)};
    // Growing may move the array, so pointers from visited_find do not outlast an add.
    void* grown = v->levels ? xmrealc(pool, v->levels, bytes) : pool_alloc(pool, bytes);
    if (!grown) return st::out_of_memory;
    v->levels = static_cast<VisitedLevel*>(grown);
    v->capacity = capacity;
  }
  v->levels[v->count++] = {level, 0};
  return 0;
}

}  // namespace textout
