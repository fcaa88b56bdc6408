// The event variables of one tagset event while it runs: one slot per
// variable of the vocabulary, filled from the items of the `event_out` call
// in the form the item map gives (yol/include/tagset_vocabulary.h). A text
// slot points into the item that set it, or into the slot's own buffer for
// the texts written here, so the slots are valid while the call's items are.
// Every event call has its own slots; only those it sets are written, and a
// slot outside the set reads as unset, so a call costs what it sets rather
// than the whole vocabulary.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "host/core/assert.h"
#include "host/core/attribute.h"
#include "yol/include/tagset_vocabulary.h"

struct VariableSlot {
  int16_t id;     // 138: set from a text or by the document; 0: an integer an item set
  uint16_t type;  // 0 unset, ty::text, ty::i32, ty::byte (one character)
  std::string_view text;
  int32_t integer;
  bool cleaned;  // the document cleans the text before the statements run
};

class VariableSlots {
 public:
  // Every slot unset, then `event_name` the event's name and `no_wrap` 0.
  void begin(std::string_view event_name);
  // Applies one item as the map says. False for an item that sets no
  // variable (a control item, item 772, or an extra item).
  bool apply(const AttributeItem& item);
  // Applies an item whose map entry the caller has looked up.
  void apply(const ItemVariable& map, const AttributeItem& item) { apply_form(map, item); }
  // The map entry of an item id, or null: item_variable by direct index.
  static const ItemVariable* map_of(int32_t item) {
    if (item < 0 || item > kLastMappedItem) return nullptr;
    const uint8_t i = kMapIndex[static_cast<size_t>(item)];
    return i == 0 ? nullptr : &kItemVariables[i - 1];
  }
  // The document's own values (and the adapter's) set a slot as text.
  void set_text(int32_t variable, std::string_view text, bool cleaned = false) {
    put(variable, VariableSlot{kTextId, ty::text, text, 0, cleaned});
  }
  void set_integer(int32_t variable, int32_t value) { put(variable, VariableSlot{0, ty::i32, {}, value, false}); }
  void unset(int32_t variable) { set_[word(variable)] &= ~bit(variable); }

  const VariableSlot& operator[](int32_t variable) const {
    return (set_[word(variable)] & bit(variable)) != 0 ? slots_[static_cast<size_t>(variable)].slot : kUnset;
  }
  bool is_set(int32_t variable) const { return (*this)[variable].type != 0; }
  // A slot's value as the statements see it: its text, its integer in
  // decimal, its character; empty when unset.
  std::string_view value(int32_t variable);

 private:
  // The index + 1 of each item id's entry in the item map, 0 for none.
  static constexpr int32_t kLastMappedItem = kItemVariables[std::size(kItemVariables) - 1].item;
  static_assert(std::size(kItemVariables) < 256);
  static constexpr std::array<uint8_t, kLastMappedItem + 1> kMapIndex = [] {
    std::array<uint8_t, kLastMappedItem + 1> index{};
    for (size_t i = 0; i < std::size(kItemVariables); ++i)
      index[static_cast<size_t>(kItemVariables[i].item)] = static_cast<uint8_t>(i + 1);
    return index;
  }();
  static constexpr size_t kBufferSize = 32;
  static constexpr int16_t kTextId = 138;
  static constexpr size_t kWords = (kTagsetVariableCount + 63) / 64;
  void apply_form(const ItemVariable& map, const AttributeItem& item);
  void set_decimal(int32_t variable, int32_t value);
  void set_number(int32_t variable, double value);
  std::string_view buffered(int32_t variable, std::string_view text);
  static size_t word(int32_t variable) { return static_cast<size_t>(variable) / 64; }
  static uint64_t bit(int32_t variable) { return uint64_t{1} << (static_cast<size_t>(variable) % 64); }
  void put(int32_t variable, const VariableSlot& slot) {
    YOL_ASSERT(variable >= 0 && variable < kTagsetVariableCount);
    slots_[static_cast<size_t>(variable)].slot = slot;
    set_[word(variable)] |= bit(variable);
  }

  // A slot is written before it is read: set_ says which hold a value, and
  // the rest are left as they are rather than cleared on every call.
  union Held {
    Held() {}
    VariableSlot slot;
  };
  static constexpr VariableSlot kUnset{0, 0, {}, 0, false};
  std::array<uint64_t, kWords> set_{};
  std::array<Held, kTagsetVariableCount> slots_;
  std::array<std::array<char, kBufferSize>, kTagsetVariableCount> buffers_;
};
