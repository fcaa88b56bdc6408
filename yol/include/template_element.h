// TEMPLATE.TEMPLATE: the base of every template element (tables, columns,
// titles, trees, styles ...). An element is a bag of typed attributes, a
// 112-bit flag area with a mask of the flags set explicitly, and objects
// attached by name, with an optional parent from which it inherits. This header
// holds the one data layout every class level of an element shares, and the
// routines the levels call on it.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/status.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/string_manager.h"
#include "yol/include/yol_object.h"
#include "yol/include/balanced_tree.h"

struct Pool;
struct StringTable;
class TaggedCursor;

// Bits of an element's flag area (counted from the most significant bit) that
// hold its flag attributes; `new` sets printit and contents.
namespace tflag {
constexpr int32_t newpage = 1;
constexpr int32_t printit = 2;
constexpr int32_t byline = 5;
constexpr int32_t output_label = 24;
constexpr int32_t contents = 59;
}  // namespace tflag

// Kinds of a string attribute (the int32 at the start of its inline area).
namespace tkind {
constexpr int32_t names_template = 2;  // restored by name with the element
constexpr int32_t plain_text = 3;
}  // namespace tkind

// Bit 0x20000 of the session trace mask: a template is being restored for
// editing, so its declarations and notes are kept.
constexpr uint32_t kEditRestoreBit = 0x20000u;

constexpr int32_t kFlagAreaSize = 14;  // 112 flags
constexpr int32_t kInlineSize = 24;

// One attribute, extra item or attached object of an element.
struct ElementEntry {
  AttributeItem item;  // for counted values the value points at `inline_area` or a separate buffer
  union {
    uint8_t bytes[kInlineSize];     // a counted value of at most 24 bytes
    AttributeItem nested;           // type 174 with length 1: the one item
    int32_t kind;                   // type 66 attributes: tkind
    ObjectRef reference;            // attached objects: the object and its chain link
  } inline_area;
  ElementEntry* next;
  int32_t mark;  // attributes/extra items: 1 when derived (not persisted); objects: the link flag
  int32_t capacity;  // size of the separate buffer of a counted value, 0 when inline;
                     // attached objects: kOwnedObject for a child made while reading the stream
};
// An attached object the element made while reading its stream: it lives in
// the element's pool and is deleted with the element.
constexpr int32_t kOwnedObject = 1;
static_assert(sizeof(AttributeItem) == 24);

// A node of the attribute index or the object index (balanced tree, unsigned key).
struct IndexNode {
  TreeNode tree;
  uint32_t key;  // attribute id, or the name's text CRC
  ElementEntry* entry;
};

// One (name, text) declaration kept for editing.
struct DeclarationCell {
  DeclarationCell* next;
  StringHandle name;
  StringHandle text;
};

// The declarations record: the heads of the three lists (dynamic variables,
// macro variables, numeric macro variables). Titles and tables take a larger
// record; its first three words are always these heads.
struct Declarations {
  DeclarationCell* lists[3];
};

struct TemplateData {
  YolData yol;  // the root class's words come first
  StringHandle name;
  IndexNode* spare;
  ElementEntry* attribute_list;
  IndexNode* attribute_index;
  int32_t attribute_count;
  ElementEntry* object_list;
  IndexNode* object_index;
  int32_t object_count;
  ElementEntry* extra_list;
  Object* parent;
  Object* string_manager;
  ConditionalList first_list;
  ConditionalList second_list;
  Declarations* declarations;
  uint8_t flags[kFlagAreaSize];
  uint8_t set_mask[kFlagAreaSize];
  uint8_t visiting;
  uint8_t own_pool;  // 1 when the element made its pool for itself (dropped whole with it)
};
static_assert(sizeof(TemplateData) == 168);  // subclass data starts here

// Flag b is bit 0x80 >> (b mod 8) of byte b div 8.
inline bool flag_bit(const uint8_t* area, int32_t bit) {
  return bit >= 0 && bit < kFlagAreaSize * 8 && (area[bit / 8] & (0x80u >> (bit % 8))) != 0;
}
inline void put_flag_bit(uint8_t* area, int32_t bit, bool on) {
  if (bit < 0 || bit >= kFlagAreaSize * 8) return;
  const auto mask = static_cast<uint8_t>(0x80u >> (bit % 8));
  area[bit / 8] = static_cast<uint8_t>(on ? (area[bit / 8] | mask) : (area[bit / 8] & ~mask));
}

// The element's data (every class level of an element shares one block).
inline TemplateData* template_data(Object* element) {
  return static_cast<TemplateData*>(obj_data(element, element->cls));
}

// ---- Routines of the base class, shared by the class levels ----

// The flag routine: one flag attribute of the element's class chain. Value -1
// answers the flag's bit (nonzero when on), -2 its bit number, -3 goes back to
// the value the class remembered; other values switch it and mark it set.
// An attribute that is no flag of the chain writes message 580/41 and answers -1.
int32_t template_flag(const ClassRecord* cls, uint8_t* flags, uint8_t* set_mask, int32_t attribute, int32_t value);

// The entry of an attribute id in the element's attribute index (own and
// inherited), or null.
ElementEntry* template_find_attribute(const TemplateData* data, int32_t id);
// The attached object entry of a name (own and inherited), or null. The index
// is keyed by the name's text CRC; a match also compares the texts, ignoring
// the case of letters as the CRC does.
ElementEntry* template_find_object(const TemplateData* data, StringHandle name);

// The element's pool (where its entries, nodes and buffers come from).
Pool* template_pool(Object* element);

// Logs a reader's failure once and answers the unreadable-stream status; a
// status that already is the unreadable one is answered without logging (and
// success as it is).
Status template_read_failure(Status status);

// The class set-ups of this module's template classes.
Status yoltmpl(ClassRequest* request);  // TEMPLATE.TEMPLATE
