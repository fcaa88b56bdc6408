// The document events as types: for each row of document_events.def a struct
// ev::<event> with one member per item it carries, filled in one walk of the
// event's items by ev::read, and the table of the events' names that traces,
// tagsets and the document store go by.
//
//   const auto in = ev::read<ev::caption_start>(count, items);
//   if (failed(in.status)) return in.status;   // a required item absent, or an item of the wrong type
//   if (in.caption_option) d->caption_option = in.caption_option.i32();
//
// A member reads only as its kind allows (an integer item has no text()), and
// a handler reads only the members its event has: an item the definition does
// not give the event does not compile.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "host/core/attribute.h"
#include "host/core/ids.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/status.h"

namespace ev {
// The relay levels of document_events.def.
inline constexpr uint8_t doc = 1, table = 2, row = 4, cell = 8;
enum class Reach : uint8_t { chain, list };
enum class BindAs : uint8_t { base, declared, paged };
enum class Kind : uint8_t { integer, text, object, pointer, handle, slots, style, any };
enum class Need : uint8_t { required, optional };

// One row of the name table.
struct EventName {
  int32_t selector;
  std::string_view text;
  uint8_t levels;
  Reach reach;
  BindAs bind;
};
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  EventName{sel::name, text_, levels_, Reach::reach_, BindAs::bind_},
inline constexpr EventName kEventNames[] = {
#include "destinations/generic/include/gendoc/document_events.def"
};
static_assert(std::size(kEventNames) == 66, "GENDOC.DOCUMENT declares 66 events");

// Every document event, in the order of GENDOC.DOCUMENT's method table.
inline std::span<const EventName> event_names() { return kEventNames; }
// The row of a selector, or null for one that is no document event.
inline const EventName* event_name(int32_t selector) {
  for (const EventName& e : kEventNames)
    if (e.selector == selector) return &e;
  return nullptr;
}

// One item of an event as its kind reads it: a test for presence and the
// readers the kind allows. Readers of an absent item give the fallback.
template <Kind K>
class Item {
 public:
  explicit operator bool() const { return it_ != nullptr; }
  AttributeItem* item() const { return it_; }
  int32_t i32(int32_t fallback = 0) const
    requires(K == Kind::integer || K == Kind::any)
  {
    return it_ ? item_int(*it_) : fallback;
  }
  int64_t i64(int64_t fallback = 0) const
    requires(K == Kind::integer || K == Kind::any)
  {
    if (!it_) return fallback;
    return it_->type == ty::i64 ? it_->v.i64 : item_int(*it_);
  }
  bool flag(bool fallback = false) const
    requires(K == Kind::integer)
  {
    return it_ ? item_int(*it_) != 0 : fallback;
  }
  std::string_view text(std::string_view fallback = {}) const
    requires(K == Kind::text || K == Kind::style || K == Kind::any)
  {
    return it_ && it_->type == ty::text ? it_->text_view() : fallback;
  }
  Object* obj() const
    requires(K == Kind::object || K == Kind::style || K == Kind::any)
  {
    return it_ && it_->type == ty::object ? it_->v.obj : nullptr;
  }
  void* ptr() const
    requires(K == Kind::pointer || K == Kind::any)
  {
    return it_ ? it_->v.ptr : nullptr;
  }

  // Filling (ev::read): the first item met is kept; true when this one was.
  bool take(AttributeItem& it) {
    if (it_) return false;
    it_ = &it;
    return true;
  }
  // A relay layer's own item, in front of every item the record held of its id.
  void put(AttributeItem* it) { it_ = it; }
  // 0, or which fault the item has: absent though required, or of a type its kind does not take.
  int fault(Need need) const;

 private:
  AttributeItem* it_ = nullptr;
};

// Whether an item's type is one its kind takes.
constexpr bool kind_takes(Kind kind, uint16_t type) {
  switch (kind) {
    case Kind::integer:
      return type == ty::byte || type == ty::i16 || type == ty::i32 || type == ty::i64 || type == ty::flag;
    case Kind::text: return type == ty::text;
    case Kind::object: return type == ty::object;
    case Kind::pointer: return type == ty::pointer;
    case Kind::handle: return type == ty::handle;
    case Kind::slots: return type == ty::list;
    case Kind::style: return type == ty::object || type == ty::text;
    case Kind::any: return true;
  }
  return false;
}

inline constexpr int kNoFault = 0, kAbsent = 1, kWrongType = 2;

template <Kind K>
int Item<K>::fault(Need need) const {
  if (!it_) return need == Need::required ? kAbsent : kNoFault;
  return kind_takes(K, it_->type) ? kNoFault : kWrongType;
}

// The statuses of a faulty item; the log names the event and the item.
inline constexpr Status item_absent = st::make(0x80122042u);  // a required item is not there
inline constexpr Status item_type = st::make(0x80122044u);    // an item's type is not one its kind takes
// The status of a faulty item: names the event and the item for the log.
inline Status item_fault(int32_t selector, std::string_view item, int fault) {
  const EventName* e = event_name(selector);
  wrmksub({std::string(e ? e->text : std::string_view{"?"}), std::string(item)});
  return fault == kAbsent ? item_absent : item_type;
}

// ---- one struct per event ----
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...)     \
  struct name {                                                 \
    static constexpr int32_t kSelector = sel::name;             \
    static constexpr std::string_view kText = text_;            \
    static constexpr uint8_t kLevels = levels_;                 \
    static constexpr Reach kReach = Reach::reach_;              \
    static constexpr BindAs kBind = BindAs::bind_;              \
    __VA_ARGS__                                                 \
    Status status = 0;                                          \
  };
#define YOL_ITEM(id, kind, need, meaning) Item<Kind::kind> id;
#define YOL_POS(index, name, kind, need, meaning) Item<Kind::kind> name;
#include "destinations/generic/include/gendoc/document_events.def"

// ---- filling: an item by its id ----
// False when the item is kept and its type is one its kind does not take:
// a reader then checks every member (check), else only the required ones.
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  inline bool take_named([[maybe_unused]] name& v, AttributeItem& it) { \
    switch (it.id) {                                        \
      __VA_ARGS__                                           \
      default: return true;                                 \
    }                                                       \
  }
#define YOL_ITEM(id, kind, need, meaning) \
  case attr::id:                          \
    return !v.id.take(it) || kind_takes(Kind::kind, it.type);
#include "destinations/generic/include/gendoc/document_events.def"

// ---- a direct table from an item's id to its member ----
// For the events read per cell (each layer of a cell's relay puts its own
// items over the record): the member an id fills is found by one index, not
// by a switch over the event's ids. Every member is an Item: one pointer.
struct Slot {
  int16_t id = 0;
  uint16_t offset = 0;
  Kind kind = Kind::any;
  std::string_view name;
  uint64_t types = types_of(Kind::any);  // the types under 64 its kind takes, one bit each

  static constexpr uint64_t types_of(Kind kind) {
    uint64_t bits = 0;
    for (uint16_t type = 0; type < 64; ++type) bits |= uint64_t{kind_takes(kind, type)} << type;
    return bits;
  }
  // Whether the slot's kind takes a type: one bit test for the common types.
  bool takes(uint16_t type) const { return type < 64 ? (types >> type) & 1 : kind_takes(kind, type); }
};
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...)        \
  consteval auto slots_of(const name*) {                          \
    using Event [[maybe_unused]] = name;                          \
    return std::to_array<Slot>({Slot{} __VA_ARGS__});             \
  }
#define YOL_ITEM(id_, kind_, need, meaning) \
  , Slot{attr::id_, static_cast<uint16_t>(offsetof(Event, id_)), Kind::kind_, #id_, Slot::types_of(Kind::kind_)}
#include "destinations/generic/include/gendoc/document_events.def"

// The table of an event: its slots (the first is none) and, for each id from
// the lowest to the highest the event lists, the number of its slot or 0.
template <class E>
struct DirectSlots {
  static constexpr auto slots = slots_of(static_cast<const E*>(nullptr));
  static_assert(slots.size() > 1 && slots.size() <= 256, "a direct table numbers its slots in a byte");
  static constexpr int16_t lowest = [] {
    int16_t low = slots[1].id;
    for (const Slot& s : slots) low = s.id != 0 && s.id < low ? s.id : low;
    return low;
  }();
  static constexpr int16_t highest = [] {
    int16_t high = slots[1].id;
    for (const Slot& s : slots) high = s.id > high ? s.id : high;
    return high;
  }();
  static constexpr auto index = [] {
    std::array<uint8_t, size_t(highest - lowest) + 1> at{};
    for (size_t k = 1; k < slots.size(); ++k) at[size_t(slots[k].id - lowest)] = static_cast<uint8_t>(k);
    return at;
  }();
  // The slot of an id, or null for one the event does not list.
  static const Slot* find(int16_t id) {
    const auto k = static_cast<size_t>(static_cast<int32_t>(id) - lowest);
    if (k >= index.size() || index[k] == 0) return nullptr;
    return &slots[index[k]];
  }
  // The item a slot's member points at, and pointing it at another.
  static AttributeItem* get(const E& v, const Slot& s) {
    AttributeItem* it;
    std::memcpy(&it, reinterpret_cast<const char*>(&v) + s.offset, sizeof it);
    return it;
  }
  static void set(E& v, const Slot& s, AttributeItem* it) {
    std::memcpy(reinterpret_cast<char*>(&v) + s.offset, &it, sizeof it);
  }
};
static_assert(sizeof(Item<Kind::any>) == sizeof(AttributeItem*) && std::is_standard_layout_v<Item<Kind::any>>,
              "a direct table writes a member as its one pointer");

// As take_named (the first item of an id is kept), by the event's direct table.
template <class E>
bool take_direct(E& v, AttributeItem& it) {
  const Slot* s = DirectSlots<E>::find(it.id);
  if (!s || DirectSlots<E>::get(v, *s)) return true;
  DirectSlots<E>::set(v, *s, &it);
  return s->takes(it.type);
}

// A relay layer's own item, put in front whatever the view held. Answers
// whether the event lists the id; an item of a type its kind does not take
// sets the view's status (a layer of ours put it: a fault of ours, but
// answered, not asserted).
template <class E>
bool put_direct(E& v, AttributeItem& it) {
  const Slot* s = DirectSlots<E>::find(it.id);
  if (!s) return false;
  DirectSlots<E>::set(v, *s, &it);
  if (!s->takes(it.type) && !failed(v.status)) v.status = item_fault(v.kSelector, s->name, kWrongType);
  return true;
}

// ---- filling: a positional item by its place ----
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...)                                               \
  inline void take_positional([[maybe_unused]] name& v, [[maybe_unused]] AttributeItem& it, \
                              [[maybe_unused]] int32_t place) {                                          \
    __VA_ARGS__                                                                                          \
  }
#define YOL_POS(index, name, kind, need, meaning) \
  if (place == index) v.name.take(it);
#include "destinations/generic/include/gendoc/document_events.def"

// ---- what a row lists: the contract a hand read is held to ----
// Whether the event's row lists the id (0: whether it has a positional item).
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  case sel::name: {                                         \
    [[maybe_unused]] bool positional = false;               \
    __VA_ARGS__                                             \
    return id == 0 && positional;                           \
  }
#define YOL_ITEM(id_, kind, need, meaning) \
  if (id == attr::id_) return true;
#define YOL_POS(index, name, kind, need, meaning) positional = true;
inline bool lists_item(int32_t selector, int16_t id) {
  switch (selector) {
#include "destinations/generic/include/gendoc/document_events.def"
    default: return false;
  }
}

// ---- checking: the first faulty item's status, or 0 ----
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  inline Status check([[maybe_unused]] const name& v) {     \
    __VA_ARGS__                                             \
    return 0;                                               \
  }
#define YOL_ITEM(id, kind, need, meaning) \
  if (const int f = v.id.fault(Need::need)) return item_fault(v.kSelector, #id, f);
#define YOL_POS(index, name, kind, need, meaning) \
  if (const int f = v.name.fault(Need::need)) return item_fault(v.kSelector, "item " #index " (" #name ")", f);
#include "destinations/generic/include/gendoc/document_events.def"

// ---- checking a view whose named items all have a type their kinds take ----
// The same first fault as check: only a required item can be at fault.
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  inline Status check_required([[maybe_unused]] const name& v) { \
    __VA_ARGS__                                                  \
    return 0;                                                    \
  }
#define YOL_ITEM(id, kind, need, meaning)                 \
  if constexpr (Need::need == Need::required) {           \
    if (!v.id) return item_fault(v.kSelector, #id, kAbsent); \
  }
#define YOL_POS(index, name, kind, need, meaning) \
  if (const int f = v.name.fault(Need::need)) return item_fault(v.kSelector, "item " #index " (" #name ")", f);
#include "destinations/generic/include/gendoc/document_events.def"

// The check a view needs after a walk: `typed` when every named item kept
// had a type its kind takes and no positional item was met.
template <class E>
Status check_after_walk(const E& v, bool typed) {
  return typed ? check_required(v) : check(v);
}

// An event's items read in one walk: along continuations for an event read
// along its chain, else in its own array; positional items (id 0) by their
// place in the first array. The view's status is 0, or the fault of the
// first item that is absent though required or of the wrong type.
template <class E>
E read(int32_t count, AttributeItem* items) {
  E v;
  if (!items || count <= 0) {
    v.status = check(v);
    return v;
  }
  AttributeItem* const first = items;
  bool typed = true;
  const auto take = [&](AttributeItem& it) {
    if (it.id == 0) {
      if (&it >= first && &it < first + count) take_positional(v, it, static_cast<int32_t>(&it - first));
      typed = false;
    } else if (!take_named(v, it)) {
      typed = false;
    }
    return false;
  };
  if constexpr (E::kReach == Reach::chain) {
    gen_walk_items(count, items, take);
  } else {
    for (int32_t i = 0; i < count; ++i) take(items[i]);
  }
  v.status = check_after_walk(v, typed);
  return v;
}
}  // namespace ev
