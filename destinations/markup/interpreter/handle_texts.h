// The texts of a tagset's string handles as its statements read them, kept
// by handle so that a statement run for every cell does not look each one up
// in its string manager again. A string's entry is never rewritten while its
// manager lives (entries are only appended), so a text read once stays right
// as long as its handle does. Handles go only with their tagset's events, and
// a handle's memory can stand for another string only in events made after
// that: every event made or resolved empties every cache (a generation count
// the caches compare), and a hit is also checked against the handle's entry
// position.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "yol/include/string_manager.h"

// Empties every HandleTexts (an event was made or resolved).
void handle_texts_forget_all();
// Read inline: every text a statement writes asks it.
namespace handle_texts_detail {
// Starts at 1, so that a new cache (generation 0) empties itself first.
inline uint64_t generation = 1;
}  // namespace handle_texts_detail
inline uint64_t handle_texts_generation() { return handle_texts_detail::generation; }

class HandleTexts {
 public:
  // The kept text of a handle, or null.
  const std::string_view* find(const void* handle) {
    if (!current()) return nullptr;
    const Entry& e = entries_[slot(handle)];
    const auto* h = static_cast<const StringHandleRecord*>(handle);
    if (e.handle != handle || e.manager != h->manager || e.page != h->page || e.offset != h->offset) return nullptr;
    return &e.text;
  }
  void keep(const void* handle, std::string_view text) {
    current();
    const auto* h = static_cast<const StringHandleRecord*>(handle);
    entries_[slot(handle)] = {handle, h->manager, h->page, h->offset, text};
  }

 private:
  // False when an event was made or resolved since the last call: then
  // every entry is dropped.
  bool current() {
    const uint64_t now = handle_texts_generation();
    if (generation_ == now) return true;
    entries_.fill({});
    generation_ = now;
    return false;
  }
  static constexpr size_t kEntries = 256;
  struct Entry {
    const void* handle = nullptr;
    const StringManagerData* manager = nullptr;
    int16_t page = 0;
    int16_t offset = 0;
    std::string_view text;
  };
  static size_t slot(const void* handle) {
    const auto bits = reinterpret_cast<uintptr_t>(handle);
    return ((bits >> 4) ^ (bits >> 12)) & (kEntries - 1);
  }
  uint64_t generation_ = 0;
  std::array<Entry, kEntries> entries_{};
};
