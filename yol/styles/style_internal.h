// Routines the files of TEMPLATE.STYLE share among themselves: the methods
// its set-up binds, the attribute indexes, the text parser and the
// inheritance procedures. Other classes use style_element.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/methods.h"
#include "yol/include/style_element.h"

constexpr int32_t kStyleMessages = 580;

// ---- Methods bound by yoltyled ----
YOL_METHOD(style_restore_yourself);
YOL_METHOD(style_set_property);
YOL_METHOD(style_set_style);
YOL_METHOD(style_merge);
YOL_METHOD(style_delete);
YOL_METHOD(style_format_val);
YOL_METHOD(style_duplicate);
YOL_METHOD(style_export_style);
YOL_METHOD(style_inspect);
#undef STYLE_METHOD

// ---- Records and indexes ----
// True for a value-dependent record (it lives in the dynamic list).
bool style_is_dynamic(const StyleAttribute* record);
// The record of an attribute id, or of a name (by its text, ignoring case),
// in the element's indexes (its own or those it uses); null when none.
StyleAttribute* style_find_id(const StyleData* data, int32_t id);
StyleAttribute* style_find_name(const StyleData* data, StringHandle name);
// The element whose indexes a style reads: itself, or the element whose
// indexes it uses when it has none of its own.
const StyleData* style_index_holder(const StyleData* data);
// True when the element has indexes (of its own or used from another element).
bool style_resolved(const StyleData* data);
// Enters a record into the id index (it has an id) or the name index. When the
// key is taken, `replace` points the node at the record, else the existing
// record stays; either way the returned pointer is the record now indexed.
// Null when no node can be had.
StyleAttribute* style_index_insert(Object* style, StyleAttribute* record, bool replace);
// count zeroed records from the style's pool, owned by the style; null when
// the pool is exhausted.
StyleAttribute* style_new_records(Object* style, int32_t count);
// An element that uses another's indexes takes copies of them as its own,
// before it changes them (0x80000803 when the pool is exhausted).
Status style_own_indexes(Object* style);
// Adds a copy of a record to the style (set_style for one record).
Status style_store(Object* style, const StyleAttribute* record);
// Copies a record's value (type, local byte and value) over another's.
void style_copy_value(Object* style, StyleAttribute* into, const StyleAttribute* from);
// True when the record's value holds a compiled tree of its own.
bool style_owns_tree(const StyleAttribute* record);
// Frees the record's own compiled tree, if any, and forgets it.
void style_release_tree(StyleAttribute* record);
// Calls visit for every node of an index, left subtree, right subtree, node;
// stops at and answers the first failure.
template <class Visit>
Status style_walk(TreeNode* node, Visit&& visit, int32_t depth = 0) {
  if (!node || depth > 128) return 0;
  Status s = style_walk(node->left, visit, depth + 1);
  if (!failed(s)) s = style_walk(node->right, visit, depth + 1);
  if (!failed(s)) s = visit(reinterpret_cast<StyleIndexNode*>(node));
  return s;
}

// ---- Texts ----
// Upper-cases count bytes through the host's upper-case table.
void style_upper(const char* from, char* to, int32_t count);
// Two names are one when their texts are equal ignoring the case of letters.
bool style_same_name(StringHandle a, StringHandle b);
// The text of a string handle ("" for null).
std::string style_text(StringHandle handle);
// The name of an attribute id for messages (its system name, else its number).
std::string style_attribute_name(int32_t id);
// The element's name, for messages.
std::string style_element_name(Object* element);
// The string manager a style keeps its texts in.
Object* style_string_manager(Object* style);

// Parses one attribute text into the record, whose id the caller has set:
// 0 when the text was understood, 1 when not (see style_text_forms.cpp).
int32_t style_parse_text(Object* manager, StyleAttribute* record, const char* text, int32_t length);
// The service form: as style_parse_text, but attribute 2928 has no text form.
// Colour names are looked up with "_" in place of blanks (in the caller's
// text, which keeps them when the colour is found).
int32_t style_parse_service(Object* manager, StyleAttribute* record, char* text, int32_t length);
// The value type an attribute id's text form gives (stytype), 0 for none.
int32_t style_text_type(int32_t id);
// Fills "#RRGGBB" from the colour's bytes.
void style_colour_text(StyleColour* colour);
// Looks a colour name up as parseText does (with the "DMS" fallback); false
// when no naming scheme knows it.
bool style_lookup_colour(const char* name, int32_t length, StyleColour* colour);

// ---- Inheritance and references ----
Status style_pinherit(Object* templ, Object* top);
Status style_inherit(Object* container, Object* top, Object* element, int32_t mode);
void style_reference(Object* templ, Object* top, Object* manager);
