// What the element classes share to keep their children and store them:
// the lists of child elements each layout or block owns, and the tagged
// section of such lists in the "_def_" stream (its tag, the lists with each
// child as a stored object, 614).
#pragma once
#include <cstdint>
#include <initializer_list>

#include "destinations/statgraph/stglist.h"
#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/status.h"

// The end of a class level's `new` whose own part failed: the object made so
// far is deleted (what it made goes with it), item 0 is cleared and the
// failure answered; success as it is.
Status stg_new_done(Status s, AttributeItem* items);

// Keeps the creation items of `new` that carry the ids given, each as an
// int32 attribute of the element. The first failure is answered.
Status stg_keep_creation_items(Object* element, int32_t count, const AttributeItem* items,
                               std::initializer_list<int16_t> ids);
// `new` of an element that keeps its kind (creation item 103) and one list of
// children: the parent class's `new`, then the kind and the list.
Status stg_kind_children_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                             Callable*);

// A new COLLECTION.LIST in the element's pool, kept in *slot and published as
// the element's derived attribute `attribute`.
Status stg_new_owned_list(Object* element, Object** slot, int16_t attribute);
// Deletes every element object of the list, then the list; *slot becomes null.
// The first failure is answered.
Status stg_delete_elements(Object** slot);
// addChild: item 0 (an object) appended to the list.
Status stg_add_element(Object* list, int32_t count, const AttributeItem* items);

// The items of persist_yourself (0 the member, 1 the string table) and of
// restore_yourself (0 the cursor, 1 the string table, 2 the path manager,
// 3 the restore cache), with the element's pool and string manager.
bool stg_write_target(Object* element, int32_t count, const AttributeItem* items, StgWriteTarget* out);
bool stg_read_source(Object* element, int32_t count, const AttributeItem* items, StgReadSource* out);

// The section: the tag, each list of stored objects, 614.
Status stg_persist_tagged_lists(const StgWriteTarget& target, int16_t tag, std::initializer_list<Object*> lists);
// Reads it back into the (empty) lists: a tag that differs answers
// 0x80122018, a member too short for a tag 0x80000000.
Status stg_restore_tagged_lists(const StgReadSource& source, int16_t tag, std::initializer_list<Object*> lists);

// persist_yourself and restore_yourself of an element level that stores lists
// of children: the parent class's first, with the same items, then the section.
Status stg_persist_level(Object* element, ClassRecord* context, int32_t count, AttributeItem* items, int16_t tag,
                         std::initializer_list<Object*> lists);
Status stg_restore_level(Object* element, ClassRecord* context, int32_t count, AttributeItem* items, int16_t tag,
                         std::initializer_list<Object*> lists);

// The methods of an element whose level keeps one children list
// (ChildrenData): `delete` deletes the children and the list before the
// parent's; `addChild`; the section 3366, children, 614.
Status stg_children_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*);
Status stg_children_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*);
Status stg_children_persist(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                            Callable*);
Status stg_children_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                            Callable*);
