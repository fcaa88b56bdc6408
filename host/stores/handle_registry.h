// A registry of live objects named by handles, so that no raw address goes
// into data. A handle is Kind | (generation << 32) | (slot + 1): a slot used
// again gets a new generation, so an old handle of it finds nothing, and a
// handle with other kind bits (the bits outside generation and slot) finds
// nothing either. Handle 0 is never given out.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/core/narrowing.h"

template <class T, uint64_t Kind = 0, uint32_t GenerationMask = 0xFFFFFFFFu>
class HandleRegistry {
 public:
  uint64_t add(std::unique_ptr<T> item) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.generation = (slot.generation + 1) & GenerationMask;
    if (slot.generation == 0) slot.generation = 1;  // wraps skipping 0
    slot.item = std::move(item);
    return Kind | (static_cast<uint64_t>(slot.generation) << 32) | (static_cast<uint64_t>(index) + 1);
  }

  // The live object of a handle, or nullptr.
  T* find(uint64_t handle) const {
    uint64_t index = handle & kSlotMask;
    if ((handle & kKindMask) != Kind || index == 0 || index > slots_.size()) return nullptr;
    const Slot& slot = slots_[index - 1];
    if (!slot.item || slot.generation != ((handle >> 32) & GenerationMask)) return nullptr;
    return slot.item.get();
  }

  // Takes the object of a handle out of the registry (nullptr for none).
  std::unique_ptr<T> remove(uint64_t handle) {
    if (!find(handle)) return nullptr;
    uint32_t index = static_cast<uint32_t>(handle & kSlotMask) - 1;
    free_.push_back(index);
    return std::move(slots_[index].item);
  }

  int32_t size() const { return size32(slots_.size() - free_.size()); }

  // True when `test` holds for one of the live objects.
  template <class Test>
  bool any(Test test) const {
    for (const Slot& slot : slots_)
      if (slot.item && test(*slot.item)) return true;
    return false;
  }

 private:
  static constexpr uint64_t kSlotMask = 0xFFFFFFFFu;
  static constexpr uint64_t kKindMask = ~((static_cast<uint64_t>(GenerationMask) << 32) | kSlotMask);
  static_assert(GenerationMask != 0);
  static_assert((Kind & ~kKindMask) == 0, "kind bits overlap the generation or the slot");

  struct Slot {
    uint32_t generation = 0;
    std::unique_ptr<T> item;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};
