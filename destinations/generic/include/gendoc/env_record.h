// The environment record: 115 AttributeItems, one per style-attribute slot, so
// that every reader finds a style value at the same position in every
// environment. The slot table maps an attribute id (104 to 3682) to its slot
// (1 to 107; 0 = no slot). Every destination's environment, document and cell
// code uses this one definition.
//
// Special slots: specified slot 0 holds the environment's string set (type 17);
// specified slots 109 and 110 mark the horizontal and vertical justification
// as defaulted; resolved slot 108 holds the frame-and-rules word (id 679);
// resolved slot 111 holds the environment object itself; resolved slot 112
// points at what an HTML cell's markup takes from the style alone
// (destinations/html/tables/cell_keep.h) and slots 113 and 114 keep its font
// markup (start and end), all three emptied whenever the environment
// resolves again.
#pragma once
#include <array>
#include <cstdint>

#include "host/core/attribute.h"

constexpr int32_t kEnvSlots = 115;
constexpr int32_t kFirstSlotId = 104;
constexpr int32_t kLastSlotId = 3682;
constexpr int32_t kSlotTableSize = kLastSlotId - kFirstSlotId + 1;  // 3,579 bytes
constexpr int32_t kLastStyleSlot = 107;

namespace envslot {
constexpr int32_t string_set = 0;
constexpr int32_t frame = 10;
constexpr int32_t rules = 11;
constexpr int32_t font_family = 15;
constexpr int32_t rule_name = 17;
constexpr int32_t border_width = 34;
constexpr int32_t border_spacing = 35;
constexpr int32_t width = 37;
constexpr int32_t height = 43;
constexpr int32_t font_size = 42;
constexpr int32_t margin_left = 44;
constexpr int32_t margin_right = 45;
constexpr int32_t margin_top = 46;
constexpr int32_t margin_bottom = 47;
constexpr int32_t indent = 50;
constexpr int32_t background_color = 55;
constexpr int32_t color = 56;
constexpr int32_t border_color = 57;
constexpr int32_t border_top_width = 76;
constexpr int32_t border_bottom_width = 77;
constexpr int32_t border_left_width = 78;
constexpr int32_t border_right_width = 79;
constexpr int32_t horizontal = 85;
constexpr int32_t text_align = 86;
constexpr int32_t vertical = 87;
constexpr int32_t vertical_align = 88;
constexpr int32_t font_weight = 90;
constexpr int32_t font_style = 91;
constexpr int32_t font_stretch = 92;
constexpr int32_t not_in_sheet = 106;
constexpr int32_t font = 107;
constexpr int32_t rules_word = 108;
constexpr int32_t horizontal_defaulted = 109;
constexpr int32_t vertical_defaulted = 110;
constexpr int32_t self = 111;
constexpr int32_t cell_keep = 112;
constexpr int32_t cell_start_text = 113;
constexpr int32_t cell_end_text = 114;
}  // namespace envslot

// Per-item status of a slot: given for this environment, or inherited.
namespace envstatus {
constexpr int32_t inherited = 1;
constexpr int32_t given = 2;
constexpr int32_t set_to_none = 0x8038;  // export_style: the style has explicitly no value
}  // namespace envstatus

// The size record an integer size becomes: its first 8 bytes hold the value as
// a double (the layout of a style dimension: value, unit, the written number).
struct SizeRecord {
  double value;
  int32_t unit;
  int32_t pad;
  void* number;
};
static_assert(sizeof(SizeRecord) == 24);

// Colour slots (53 to 61, 66 to 68, 72 to 75) hold a colour object, the
// address of a colour record (a StyleColour: name handle, red, green, blue,
// marker byte) or a packed RGB number, never a size record. The marker byte
// kColourUnknown ('c') says the colour is held as its name.
inline bool gen_colour_slot(int32_t slot) {
  return (slot >= 53 && slot <= 61) || (slot >= 66 && slot <= 68) || (slot >= 72 && slot <= 75);
}

// The 3,579-byte slot table: the byte at id - 104 is the id's slot, 0 for none.
extern const std::array<uint8_t, kSlotTableSize> gen_slot_by_id;
inline const uint8_t* gen_slot_table() { return gen_slot_by_id.data(); }
// The slot of an attribute id, 0 when it has none. Inline: every bracket asks
// it for each of its items.
inline int32_t gen_fast_path(int32_t id) {
  const auto k = static_cast<uint32_t>(id - kFirstSlotId);
  return k < static_cast<uint32_t>(kSlotTableSize) ? gen_slot_by_id[k] : 0;
}
// The id slot k carries after a reset (0 for slots 29, 30 and 104).
int16_t gen_slot_id(int32_t slot);

// A record's item for an attribute id, or null when the id has no slot.
AttributeItem* gen_slot_item(AttributeItem* record, int32_t id);
// Whether a slot holds a value (a type is set).
inline bool gen_slot_set(const AttributeItem& it) { return it.type != 0; }
// The slot's letter (a byte, or the first byte of a text), 0 when none.
char gen_slot_letter(const AttributeItem& it);
// The slot's whole number (byte, int16, int32, int64 or a size record's value), 0 when none.
int32_t gen_slot_int(const AttributeItem& it);
