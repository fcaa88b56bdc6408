// Attributes declared the way methods are: one row per attribute (its id, its
// type, whether it may be written, and where its value lives in the instance)
// gives both the class's declaration and the accessor that serves it.
//
//   constexpr AttributeRow<TableData> kRows[] = {
//       YOL_ATTR_READ(page_globals, ty::pointer, item_ptr(id, d.globals)),
//       YOL_ATTR_I32(table_section, d.section),
//       YOL_ATTR_I64(section_flags, d.section_flags),
//   };
//   constexpr auto kDeclared = attribute_declarations(kRows);
//   constexpr auto& kAttributes = kDeclared.rows;
//   constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<TableData, kRows, table_data>);
//
// A value that is worked out rather than stored has a row of its own reader
// and writer (YOL_ATTR_ROW).
#pragma once
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

#include "host/classes/classes.h"
#include "host/classes/methods.h"

template <class Data>
struct AttributeRow {
  int16_t id;
  uint16_t type;
  int32_t access;  // attraccess::read_only or read_write
  // Answers the value into the item (its id kept).
  Status (*read)(Object* self, Data& d, AttributeItem& it);
  // Takes the item's value (an attribute that is read only has none).
  Status (*write)(Object* self, Data& d, AttributeItem& it) = nullptr;
};

// The rows' declarations, as a class's set-up and with_accessors take them
// (`rows`, an array).
template <size_t N>
struct AttributeDeclarations {
  AttributeDeclaration rows[N];
};
template <class Data, size_t N>
constexpr AttributeDeclarations<N> attribute_declarations(const AttributeRow<Data> (&rows)[N]) {
  AttributeDeclarations<N> out{};
  for (size_t i = 0; i < N; ++i) out.rows[i] = {rows[i].id, -1, rows[i].access, rows[i].type, 0, 0, 0};
  return out;
}

// The row of an id, or null: one compare of the id with each row's constant,
// which the compiler turns into a switch (row tables sit on measured paths).
template <class Data, const auto& Rows, size_t... I>
const AttributeRow<Data>* row_of(int16_t id, std::index_sequence<I...>) {
  const AttributeRow<Data>* found = nullptr;
  (void)((id == Rows[I].id ? (found = &Rows[I], true) : false) || ...);
  return found;
}

// The accessor of every row: reads or writes the attribute of the call's
// first item; an id without a row, or a write of a read-only one, is not set.
// `DataOf` finds the instance's data from the object, or from the object and
// the class level the accessor was bound at.
template <class Data, const auto& Rows, auto DataOf>
Status row_accessor(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  AttributeItem& it = items[0];
  const AttributeRow<Data>* row = row_of<Data, Rows>(it.id, std::make_index_sequence<std::size(Rows)>{});
  if (!row) return st::attr_not_set;
  const bool write = selector == sel::set_attrs;
  if (write && row->access != attraccess::read_write) return st::attr_not_set;
  Data* d = nullptr;
  if constexpr (std::is_invocable_v<decltype(DataOf), Object*, ClassRecord*>) d = DataOf(self, context);
  else d = DataOf(self);
  const Status s = write ? row->write(self, *d, it) : row->read(self, *d, it);
  if (failed(s)) return s;
  it.status = 0;
  return s;
}

// A row of its own reader and writer (`id` is the item's id in `read`).
#define YOL_ATTR_ROW(name, type_, read_, write_) \
  {attr::name, type_, attraccess::read_write, [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status { read_; return 0; }, write_}
// A read-only row: `value` is the item answered (`id` names the item's id).
#define YOL_ATTR_READ(name, type_, value)                                    \
  {attr::name, type_, attraccess::read_only, [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status {    \
     [[maybe_unused]] const int16_t id = it.id;                              \
     it = value;                                                             \
     return 0;                                                               \
   }}
// Stored values: an int32 (any integer item written), an int64 (an int64
// item, else any integer), an object (none for an item of another type).
#define YOL_ATTR_I32(name, member)                                                                        \
  {attr::name, ty::i32, attraccess::read_write, [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status { it = item_i32(it.id, member); \
                                                                            return 0; },                  \
   [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status {                                                    \
     member = item_int(it);                                                                               \
     return 0;                                                                                            \
   }}
#define YOL_ATTR_I64(name, member)                                                                        \
  {attr::name, ty::i64, attraccess::read_write, [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status { it = item_i64(it.id, member); \
                                                                            return 0; },                  \
   [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status {                                                    \
     member = it.type == ty::i64 ? it.v.i64 : item_int(it);                                               \
     return 0;                                                                                            \
   }}
#define YOL_ATTR_OBJ(name, member)                                                                           \
  {attr::name, ty::object, attraccess::read_write, [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status { it = item_obj(it.id, member); \
                                                                               return 0; },                  \
   [](Object*, [[maybe_unused]] auto& d, AttributeItem& it) -> Status {                                                       \
     member = it.type == ty::object ? it.v.obj : nullptr;                                                    \
     return 0;                                                                                               \
   }}
