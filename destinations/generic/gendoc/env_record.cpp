// The slot table of the environment record and the small readers of its slots.
#include "destinations/generic/include/gendoc/env_record.h"

#include <array>
#include <cstring>
#include <utility>

namespace {
// Slot k carries the first id after a reset; the ids after it map to the same slot.
struct SlotIds {
  int16_t slot;
  // Unused places stay 0, which build skips, so id 0 maps to no slot.
  int16_t ids[3];
};

// Slots 29 and 104 keep id 0 after a reset although ids 269 and 254 map to them.
// Slot 30 holds the date position (692), which the record had no room for.
constexpr SlotIds kSlots[] = {
    {1, {694}},   {2, {695}},   {3, {696}},   {4, {697}},   {5, {698}},   {6, {699}},   {7, {700}},
    {8, {703}},   {9, {704}},   {10, {676}},  {11, {679}},  {12, {3682}}, {13, {984}},  {14, {678}},
    {15, {871}},  {16, {1827}}, {17, {1859}}, {18, {1860}}, {19, {1861}}, {20, {1862}}, {21, {2296}},
    {22, {2297}}, {23, {551}},  {24, {2332}}, {25, {2924}}, {26, {791}},  {27, {809}},  {28, {2930}},
    {29, {269}},  {30, {692}},  {31, {2892}}, {32, {3189}}, {33, {3434}}, {34, {667}},  {35, {673}},  {36, {674}},
    {37, {675, 278, 671}},      {38, {1581}}, {39, {683}},  {40, {684}},  {41, {686}},  {42, {872}},
    {43, {690, 672, 924}},      {44, {1799}}, {45, {1800}}, {46, {1801}}, {47, {1802}}, {48, {1858}},
    {49, {2198}}, {50, {954}},  {51, {2927}}, {52, {1716}}, {53, {1781}}, {54, {1782}}, {55, {427}},
    {56, {666}},  {57, {668}},  {58, {669}},  {59, {670}},  {60, {2925}}, {61, {2926}}, {62, {2893}},
    {63, {2034}}, {64, {1987}}, {65, {2891}}, {66, {3200}}, {67, {3201}}, {68, {3374}}, {69, {104}},
    {70, {3373}}, {71, {2079}}, {72, {3577}}, {73, {3578}}, {74, {3579}}, {75, {3580}}, {76, {3585}},
    {77, {3586}}, {78, {3587}}, {79, {3588}}, {80, {1445}}, {81, {3581}}, {82, {3582}}, {83, {3583}},
    {84, {3584}}, {85, {273}},  {86, {2343}}, {87, {274, 1005}},          {88, {2634}}, {89, {702}},
    {90, {874}},  {91, {875}},  {92, {873}},  {93, {691}},  {94, {681}},  {95, {685}},  {96, {687}},
    {97, {1798}}, {98, {689}},  {99, {1779}}, {100, {1780}}, {101, {1845}}, {102, {2394}}, {103, {2928}},
    {104, {254}}, {105, {3372}}, {106, {3635}}, {107, {626}},
};

struct Tables {
  // by_id leads from an id to its slot and holds 0 for an id without one, which is why the style
  // slots count from 1. reset_id leads back from a slot to the single id it carries after a reset.
  std::array<uint8_t, kSlotTableSize> by_id{};
  std::array<int16_t, kLastStyleSlot + 1> reset_id{};
};

// Evaluated at compile time, so an id or slot outside its array stops the build. An id listed in
// two rows would silently go to the later one. Row 37 sends 675, 278 and 671 to slot 37, while
// reset_id[37] is 675, the first of them.
constexpr Tables build() {
  Tables t{};
  for (const auto& s : kSlots) {
    for (int16_t id : s.ids)
      if (id) t.by_id[static_cast<size_t>(id - kFirstSlotId)] = static_cast<uint8_t>(s.slot);
    t.reset_id[static_cast<size_t>(s.slot)] = (s.slot == 29 || s.slot == 104) ? int16_t{0} : s.ids[0];
  }
  return t;
}

constexpr Tables kTables = build();
static_assert(kTables.by_id[675 - kFirstSlotId] == 37);
static_assert(kTables.by_id[278 - kFirstSlotId] == 37);
static_assert(kTables.by_id[692 - kFirstSlotId] == 30);
}  // namespace

const std::array<uint8_t, kSlotTableSize> gen_slot_by_id = kTables.by_id;

// Slots outside 1 to kLastStyleSlot answer 0, so reset_records can ask for each slot of a longer
// record.
int16_t gen_slot_id(int32_t slot) {
  return slot >= 1 && slot <= kLastStyleSlot ? kTables.reset_id[static_cast<size_t>(slot)] : int16_t{0};
}

// Null for a null record and for an id without a slot; the result points into the caller's record.
AttributeItem* gen_slot_item(AttributeItem* record, int32_t id) {
  const int32_t slot = gen_fast_path(id);
  return record && slot ? &record[slot] : nullptr;
}

// A one-letter setting may be held as a byte or as text. Empty text and other types give 0, and
// the letter's case is left to the caller.
char gen_slot_letter(const AttributeItem& it) {
  if (it.type == ty::byte) return static_cast<char>(it.v.b);
  if (it.type == ty::text && it.p.text && it.v.counted.len > 0) return it.p.text[0];
  return 0;
}

// Types without a number give 0. A byte gives its code, so 'A' reads as 65, not as a digit.
int32_t gen_slot_int(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte: return it.v.b;
    case ty::i16: return it.v.i16;
    case ty::i32: return it.v.i32;
    case ty::i64: return static_cast<int32_t>(it.v.i64);
    case ty::v64:
    case ty::pointer: {
      if (!it.v.ptr) return 0;
      double d = 0;
      std::memcpy(&d, it.v.ptr, sizeof d);
      // NaN compares unequal to itself. It and the range limits are handled first because casting
      // a double that does not fit an int32 is undefined; 3.9 passes through and becomes 3.
      if (d != d) return 2147483647;
      if (d >= 2147483647.0) return 2147483647;
      if (d <= -2147483648.0) return -2147483647 - 1;
      return static_cast<int32_t>(d);
    }
    default: return 0;
  }
}
