// How every graph element writes itself into a graph description: the items
// of `scriptOut` (3365), the element's attribute collection, the events it
// sends the graph document and the writing of its children.
//
// `scriptOut` items: 0 the graph document; 1 the dynamic-variable tables (a
// counted array of objects, type 26); 2 the string manager of the template's
// texts; 3 and 4 the variable dictionary and the style context (an element
// receives the dictionary in 3; a class calling its parent's `scriptOut`
// exchanges 3 and 4 and adds 5, the element's attribute collection, so that
// the base class always sees the style context in 3).
//
// Events: a start carries the element name and item 3027 (the attribute
// collection); a complete event adds 2712 = 1; a finish carries the name and
// 458 = 1.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/ids_graphs.h"
#include "host/core/status.h"
#include "yol/include/string_manager.h"

inline constexpr int32_t kScriptItems = 5;

// The items of one `scriptOut` call as the element received them.
struct ScriptCall {
  std::array<AttributeItem, kScriptItems> items{};  // as received, handed on to children unchanged
  Object* attributes = nullptr;                      // item 5 of a parent call, else null

  Object* document() const { return items[0].v.obj; }
  const AttributeItem& tables() const { return items[1]; }
  Object* strings() const { return items[2].v.obj; }
  Object* dictionary() const { return items[3].v.obj; }  // at element level
};

// Reads the items; false when fewer than five came.
bool stg_script_call(int32_t count, const AttributeItem* items, ScriptCall* call);

// An attribute of an element and the name it has in the graph description.
struct TextAttribute {
  int16_t id;
  const char* xml;
};
struct FlagAttribute {
  int16_t id;
  int16_t bit;  // in the template's flag area, counted from the most significant bit
  const char* xml;
};

// A new attribute collection ("collection"."AssociativeArray") in the pool.
Status stg_new_attributes(Pool* pool, Object** out);
// Adds (name, value) to the collection; a name added again takes the new value.
Status stg_add_attribute(Object* attributes, std::string_view name, std::string_view value);

// One export_interface call on the element for the text attributes (as string
// handles); each present, non-null one is added to the collection as its text,
// in table order, and then each flag the element set explicitly as "true" or
// "false". Extra requests (`extra`, appended after the texts) come back filled.
Status stg_add_text_attributes(Object* element, const ScriptCall& call, Object* attributes,
                               std::span<const TextAttribute> texts, std::span<const FlagAttribute> flags,
                               std::span<AttributeItem> extra = {});

enum class StgEvent { start, complete, finish, name_only };  // name_only: a start without attributes
// event_out on the graph document.
Status stg_event(const ScriptCall& call, std::string_view element, StgEvent kind, Object* attributes);

// `scriptOut` on each element of a list, in order, with the call's five items.
Status stg_write_children(const ScriptCall& call, Object* list);

// The parent class's `scriptOut`: the five items with 3 and 4 exchanged and
// the attribute collection as item 5.
Status stg_parent_script(Object* element, ClassRecord* context, const ScriptCall& call, Object* attributes);

// `scriptOut` of an element that owns its attribute collection: the
// collection made, the parent class's `scriptOut` run into it, then `write`;
// the collection is deleted in every case and the first failure logged once.
using StgWriter = Status (*)(Object* self, ClassRecord* context, const ScriptCall& call, Object* attributes,
                             const void* extra);
Status stg_script_element(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, StgWriter write,
                          const void* extra = nullptr);

// The text of a string handle, through the main module's exported vector
// (empty for a null handle or a failure).
std::string stg_text(Object* strings, StringHandle handle);
// A number as the graph writes it ("%-32g", blanks dropped).
std::string stg_number_text(Object* strings, double value);

// Logs a failure once and answers it (success as it is).
Status stg_reported(Status s);
