// What the object-building cases of the dux group share: the object-system
// context, the manager, objects made on either, and the item builders the
// case scripts use. The first failing call ends a script; whatever the case
// made is deleted on the way out, the manager last.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "selftest/case_frame.h"
#include "selftest/yol_frame.h"

using ItemList = std::vector<AttributeItem>;

// Item types the producers read besides the common ones.
namespace duxty {
constexpr uint16_t records = 7;      // name or label records, or a plain address
constexpr uint16_t chars = 6;        // fixed-width texts one after another
constexpr uint16_t doubles = 11;     // an array of doubles
constexpr uint16_t int32s = 9;       // an array of int32
constexpr uint16_t callback = 14;    // a callable
constexpr uint16_t handles = 67;     // an array of string handles
}  // namespace duxty

inline AttributeItem typed_ptr(int16_t id, uint16_t type, const void* p) {
  return item_bits(id, type, reinterpret_cast<uintptr_t>(p), 0);
}

// A name record: a 16-bit length and 32 characters, 34 bytes apart in arrays.
struct NameRecord {
  int16_t length;
  char text[32];
};
static_assert(sizeof(NameRecord) == 34);
// Fills `count` name records from a printf pattern and the numbers first, first + 1, ...
void name_records(NameRecord* out, int32_t count, const char* pattern, int32_t first);

class DuxFrame {
 public:
  // The context, then the manager: 0x8000801F without a context, else the
  // manager's status.
  Status begin();
  // "yol".`cls` made on `on` with the creation items; deleted with the frame
  // unless the case drops it first.
  Status make(Object* on, std::string_view cls, const ItemList& extra, Object** out);
  // Deletes an object made by `make` now and answers the delete's status.
  Status drop(Object* object);
  // What is left of the case's objects goes, then the manager.
  ~DuxFrame();

  Object* factory = nullptr;
  Object* manager = nullptr;

 private:
  YolFrame objects_;
};

// A call with an item list (the send of a vector).
Status call_items(Object* on, int32_t selector, ItemList items);

// Runs a case's script between the frame's manager and its deletion.
template <class Script>
Status run_dux_case(Script script) {
  DuxFrame f;
  Status s = f.begin();
  if (failed(s) || !f.manager) return s;
  return script(f);
}
