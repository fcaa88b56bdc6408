// AttributeItem: one tagged argument of a method call, the exact 24-byte record
// that crosses between modules and the class system.
#pragma once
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

inline AttributeItem item_of(int16_t id, uint16_t type) {
  AttributeItem it;
  std::memset(&it, 0, sizeof it);
  it.id = id;
  it.type = type;
  return it;
}
inline AttributeItem item_i32(int16_t id, int32_t v) {
  auto it = item_of(id, ty::i32);
  it.v.i32 = v;
  return it;
}
inline AttributeItem item_i64(int16_t id, int64_t v) {
  auto it = item_of(id, ty::i64);
  it.v.i64 = v;
  return it;
}
inline AttributeItem item_double(int16_t id, double v) {
  auto it = item_of(id, ty::dbl);
  it.v.d = v;
  return it;
}
inline AttributeItem item_obj(int16_t id, Object* o) {
  auto it = item_of(id, ty::object);
  it.v.obj = o;
  return it;
}
// An out item: the callee stores the object in the item's value.
inline AttributeItem item_obj_out(int16_t id) { return item_of(id, ty::object); }
inline AttributeItem item_ptr(int16_t id, void* p) {
  auto it = item_of(id, ty::pointer);
  it.v.ptr = p;
  return it;
}
inline AttributeItem item_flag(int16_t id, int32_t on) {
  auto it = item_of(id, ty::flag);
  it.p.flag = on;
  return it;
}
inline AttributeItem item_text(int16_t id, std::string_view s) {
  auto it = item_of(id, ty::text);
  it.v.counted.len = static_cast<uint16_t>(s.size() > 0xFFFF ? 0xFFFF : s.size());
  it.p.text = s.data();
  return it;
}
inline AttributeItem item_list(int16_t id, AttributeItem* items, uint16_t count) {
  auto it = item_of(id, ty::list);
  it.v.counted.len = count;
  it.p.items = items;
  return it;
}
