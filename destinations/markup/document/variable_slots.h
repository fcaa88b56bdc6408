// The event variables of one tagset event while it runs: one slot per
// variable of the vocabulary, filled from the items of the `event_out` call
// in the form the item map gives (yol/include/tagset_vocabulary.h). A text
// slot points into the item that set it, or into the slot's own buffer for
// the texts written here, so the slots are valid while the call's items are.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "host/attribute.h"
#include "yol/include/tagset_vocabulary.h"

struct VariableSlot {
  int16_t id = 0;     // 138: set from a text or by the document; 0: an integer an item set
  uint16_t type = 0;  // 0 unset, ty::text, ty::i32, ty::byte (one character)
  std::string_view text;
  int32_t integer = 0;
  bool cleaned = false;  // the document cleans the text before the statements run
};

class VariableSlots {
 public:
  // Every slot unset, then `event_name` the event's name and `no_wrap` 0.
  void begin(std::string_view event_name);
  // Applies one item as the map says. False for an item that sets no
  // variable (a control item, item 772, or an extra item).
  bool apply(const AttributeItem& item);
  // The document's own values (and the adapter's) set a slot as text.
  void set_text(int32_t variable, std::string_view text, bool cleaned = false);
  void set_integer(int32_t variable, int32_t value);
  void unset(int32_t variable);

  const VariableSlot& operator[](int32_t variable) const { return slots_[static_cast<size_t>(variable)]; }
  bool is_set(int32_t variable) const { return (*this)[variable].type != 0; }
  // A slot's value as the statements see it: its text, its integer in
  // decimal, its character; empty when unset.
  std::string_view value(int32_t variable);

 private:
  static constexpr size_t kBufferSize = 32;
  void apply_form(const ItemVariable& map, const AttributeItem& item);
  void set_decimal(int32_t variable, int32_t value);
  void set_number(int32_t variable, double value);
  std::string_view buffered(int32_t variable, std::string_view text);

  std::array<VariableSlot, kTagsetVariableCount> slots_{};
  std::array<std::array<char, kBufferSize>, kTagsetVariableCount> buffers_{};
};
