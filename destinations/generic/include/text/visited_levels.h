// The output-path levels a destination has given a contents entry, by level
// number, each with whether the session's server heard of it. Pool memory of
// the destination's adapter, grown by doubling; it goes with the pool.
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct Pool;

namespace textout {

struct VisitedLevel {
  int32_t level;
  int32_t reported;
};

struct VisitedLevels {
  VisitedLevel* levels;
  int32_t count;
  int32_t capacity;
};

// The record of a level, or null when it has none yet.
VisitedLevel* visited_find(VisitedLevels* v, int32_t level);
// Records a level (not reported yet); 0 or out of memory.
Status visited_add(Pool* pool, VisitedLevels* v, int32_t level);

}  // namespace textout
