// What the template classes below TEMPLATE.TEMPLATE (column, title, table,
// tree) share: their class records, the steps of their `new`, and the reading
// of their own stream sections.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "host/core/attribute.h"
#include "host/classes/methods.h"
#include "host/classes/classes.h"
#include "host/core/narrowing.h"
#include "host/core/status.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_stream.h"
#include "yol/include/template_element.h"

// The two modules of every template class: this one reads, the template
// compiler (module index 1) compiles and writes.
inline constexpr const char* kTemplateKindModules[] = {"QUVYOL  ", "QUVYOLM "};

// A flag attribute of a class level and its bit in the shared flag area.
struct KindFlag {
  int16_t attribute;
  int16_t bit;
};

// The level's flag declarations, one per flag in the same order: read-write
// flags (type 13) in the shared flag area, declared by this module.
template <size_t N>
constexpr std::array<AttributeDeclaration, N> kind_flag_declarations(const KindFlag (&flags)[N]) {
  std::array<AttributeDeclaration, N> out{};
  for (size_t i = 0; i < N; ++i)
    out[i] = AttributeDeclaration{flags[i].attribute, static_cast<int32_t>(offsetof(TemplateData, flags)),
                                  attraccess::read_write, ty::flag, flags[i].bit, 0, 0};
  return out;
}

// `new` of a class level, traced: the parent's `new` with the same items,
// then `setup` with the new element and the parent's status; `setup`'s status
// is answered. When the parent gives no element, its status.
Status kind_new(Object* self, ClassRecord* context, int32_t count, AttributeItem* items,
                const std::function<Status(Object* element, Status s)>& setup);

// Switches flags on in the element's flag area (not in its set mask).
void kind_switch_on(Object* element, std::initializer_list<int32_t> bits);
// Sets the derived attribute 620 (the view class name) through `set_attrs`.
Status kind_set_view(Object* element, const char* view);

// The items of `restore_yourself`: 0 the cursor (type 17), 1 the string table
// (type 17), 2 the template-store path manager (type 12), 3 the restore cache
// (type 12, its id the attribute under which the element was asked for).
struct KindRestore {
  TaggedCursor* cursor = nullptr;
  StringTable* table = nullptr;
  Object* path_manager = nullptr;
  Object* cache = nullptr;
};

// `restore_yourself` of a class level, traced: reads the items (st::bad_item
// when the cursor or the table is missing), gives the element a declarations
// record of `declarations` bytes (none for 0) when the session's edit-restore
// bit is set and it has none yet (0x80000803 without memory), runs the
// parent's restore, then reads the level's own section with `on_tag` (see
// kind_read_section). A failure before the section is answered as
// tagged_read_result gives it.
Status kind_restore(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, int32_t declarations,
                    const std::function<Status(int16_t tag, const KindRestore& r)>& on_tag);

// Reads the int16 string index of a text at the cursor and sets it as the
// derived attribute `id` (type 66) of kind 3.
Status kind_read_text(Object* element, const KindRestore& r, int16_t id);

// Sends the element its own `set_attrs` with the items.
inline Status kind_set_attrs(Object* element, std::initializer_list<AttributeItem> items) {
  return wobmth(element, nullptr, sel::set_attrs, size32(items.size()),
                const_cast<AttributeItem*>(items.begin()));
}

// Reads a class section: tags until 614, 613 skipping its int64; `on_tag`
// reads the payload of the level's own tags and answers st::stream_unreadable
// for any other. Every failure ends the reading; one that is not already the
// unreadable status is logged once, and the unreadable status is answered.
template <class OnTag>
Status kind_read_section(TaggedCursor& cursor, OnTag&& on_tag) {
  return tagged_read_result(read_tagged_object(cursor, on_tag));
}
