// AttributeItem: one tagged argument of a method call, the exact 24-byte record
// that crosses between modules and the class system.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct Object;

namespace ty {
constexpr uint16_t byte = 1;
constexpr uint16_t i16 = 2;
constexpr uint16_t i32 = 3;
constexpr uint16_t i64 = 4;
constexpr uint16_t dbl = 5;
constexpr uint16_t v64 = 7;      // positional 64-bit value of parser events
constexpr uint16_t object = 12;
constexpr uint16_t flag = 13;
constexpr uint16_t pointer = 17;
constexpr uint16_t text = 20;    // counted text
constexpr uint16_t list = 28;    // nested item list
constexpr uint16_t handle = 66;  // StringHandle
}  // namespace ty

struct AttributeItem {
  int16_t id;
  uint16_t type;
  int32_t status;
  union Value {
    int8_t b;
    int16_t i16;
    int32_t i32;
    int64_t i64;
    double d;
    void* ptr;
    Object* obj;
    struct Counted {
      uint16_t cap;
      uint16_t len;
      uint32_t unused;
    } counted;
  } v;
  union Extra {
    const char* text;
    void* ptr;
    int32_t flag;
    AttributeItem* items;
  } p;

  std::string_view text_view() const { return {p.text ? p.text : "", p.text ? v.counted.len : 0u}; }
};

static_assert(sizeof(AttributeItem) == 24);
static_assert(offsetof(AttributeItem, id) == 0x00);
static_assert(offsetof(AttributeItem, type) == 0x02);
static_assert(offsetof(AttributeItem, status) == 0x04);
static_assert(offsetof(AttributeItem, v) == 0x08);
static_assert(offsetof(AttributeItem, p) == 0x10);

// The attribute id that continues a list in another array.
constexpr int16_t kContinueList = 174;

// An item head as one constant: (id << 16) | type, as the call sites write it.
constexpr int32_t item_head(int16_t id, uint16_t type) { return (int32_t(id) << 16) | type; }

// An item from the raw bytes of its two value words, every byte set: items are
// built on every send, and writing each word whole keeps the build to three
// stores (a zeroed item patched in pieces is read back wider than it was written).
inline AttributeItem item_bits(int16_t id, uint16_t type, uint64_t value, uint64_t extra) {
  const uint64_t words[3] = {uint64_t{static_cast<uint16_t>(id)} | uint64_t{type} << 16, value, extra};
  AttributeItem it;
  std::memcpy(&it, words, sizeof it);
  return it;
}
inline uint64_t item_word(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline AttributeItem item_of(int16_t id, uint16_t type) { return item_bits(id, type, 0, 0); }
inline AttributeItem item_i32(int16_t id, int32_t v) { return item_bits(id, ty::i32, static_cast<uint32_t>(v), 0); }
inline AttributeItem item_i64(int16_t id, int64_t v) { return item_bits(id, ty::i64, static_cast<uint64_t>(v), 0); }
inline AttributeItem item_double(int16_t id, double v) {
  return item_bits(id, ty::dbl, std::bit_cast<uint64_t>(v), 0);
}
inline AttributeItem item_obj(int16_t id, Object* o) { return item_bits(id, ty::object, item_word(o), 0); }
// An out item: the callee stores the object in the item's value.
inline AttributeItem item_obj_out(int16_t id) { return item_of(id, ty::object); }
inline AttributeItem item_ptr(int16_t id, void* p) { return item_bits(id, ty::pointer, item_word(p), 0); }
inline AttributeItem item_flag(int16_t id, int32_t on) { return item_bits(id, ty::flag, 0, static_cast<uint32_t>(on)); }
inline AttributeItem item_text(int16_t id, std::string_view s) {
  const uint64_t len = s.size() > 0xFFFF ? 0xFFFF : s.size();
  return item_bits(id, ty::text, len << 16, item_word(s.data()));
}
inline AttributeItem item_list(int16_t id, AttributeItem* items, uint16_t count) {
  return item_bits(id, ty::list, uint64_t{count} << 16, item_word(items));
}
