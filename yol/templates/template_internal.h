// Routines the files of TEMPLATE.TEMPLATE share among themselves: the methods
// its set-up binds and the entry and index helpers. Other classes use
// template_element.h.
#pragma once
#include <cstdint>
#include <string>

#include "yol/include/template_element.h"
#include "yol/core/tracing.h"

// Message table of the template messages.
constexpr int32_t kTemplateMessages = 580;

// ---- Methods bound by yoltmpl ----
Status template_set_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable* callable);
Status template_get_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable* callable);
Status template_set_obj(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable* callable);
Status template_export_obj(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable* callable);
Status template_object_list(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                            Callable* callable);
Status template_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable* callable);
Status template_restore_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                 AttributeItem* items, Callable* callable);

// ---- Entries and indexes ----
// A zeroed entry from the element's pool, or null when the pool is exhausted.
ElementEntry* template_new_entry(Object* element);
// Inserts the entry into an index under the key, with the element's spare node
// or a new one. When the key is present already, `replace` points its node at
// the entry, otherwise the node keeps its entry; the unused node is kept as
// spare either way. 0x80000803 when no node can be had.
Status template_index_insert(Object* element, IndexNode** root, uint32_t key, ElementEntry* entry, bool replace);
// The node of a key in an index, or null.
IndexNode* template_index_find(IndexNode* root, uint32_t key);
// Number of nodes of an index.
int32_t template_index_count(const IndexNode* root);
// Returns every node of an index to the pool and empties it.
void template_index_free(Pool* pool, IndexNode** root);

// The key of a name in the object index: its text CRC, 0 for a null name.
uint32_t template_name_key(StringHandle name);
// Two names are one when their texts are equal ignoring the case of letters
// (as their text CRCs are made); a CRC match alone is not enough.
bool template_same_name(StringHandle a, StringHandle b);
// Points an object entry's reference cell at an object and links it into that
// object's chain of references; the old object, if any, is unlinked first.
void template_attach(ElementEntry* entry, Object* object);

// Size of the class-wide data of TEMPLATE.TEMPLATE (the remembered flag values).
int32_t template_flag_shared_size();

// The name of an attribute for messages (its system name, else its number).
std::string template_attribute_name(int32_t id);
