/*
 * Keeps exported service vectors in one process-wide map keyed by the low 16 bits of the id, so
 * export, withdrawal and lookup agree whatever flags the upper bits carry.
 */
#include "host/core/loader.h"

#include <map>

namespace {
std::map<int32_t, const void*>& vectors() {
  static std::map<int32_t, const void*> v;
  return v;
}
constexpr int32_t kNumberMask = 0xFFFF;
}  // namespace

Status hiexprt(int32_t id, const void* table, const void*) {
  if (!table) return st::make(0x80000001u);
  // Stores the address only; a second export under the same number replaces the first.
  vectors()[id & kNumberMask] = table;
  return 0;
}

Status wideprt(int32_t id) {
  return vectors().erase(id & kNumberMask) ? 0 : st::make(0x80000001u);
}

const void* host_vector(int32_t number) {
  auto it = vectors().find(number & kNumberMask);
  return it == vectors().end() ? nullptr : it->second;
}

void* himodcn(void* hook) { return hook; }
