// TEMPLATE.STYLE: a template element that holds style attributes. A style
// template is a style whose attached elements ("Header", "Data", "Table" ...)
// are styles too; its parent is the style template it derives from. Each
// attribute is an attribute id (or, for attributes given by name only, a
// name) with a typed value. Destinations ask a resolved element for values
// with `export_style` and read them through the records of this header.
//
// Style section of a template stream (after the base section's end tag):
//   613  int64 version 1, int32 replacement flag
//   628  int32 static count, int32 dynamic count, int32 static function
//        values that are no references (the reader skips it)
//   622  the records the last 628 announced, static ones first, each:
//        int16 type (negated: known by name), byte local, int16 id (or the
//        name's string index), then the value by type (string indexes int16):
//          1  value index, int16 k (k < 0: attribute id -k; else the index
//             of the referenced attribute's name), int16 0, int16 sub-kind;
//             sub-kind 5 also int32 total, int32 n, n times (int32 length,
//             bytes): the stored image of a compiled expression
//          2  name index, int16 kind, for kind 0 or 99 int16 red, green, blue
//          3  face index, second index, double size, int16 unit, weight,
//             style, width
//          4  double value, number-text index, int16 unit
//          5  text index, byte flag
//          6 to 10  int16 value;  11 format-name index;  others nothing
//   1649 int16 string index of the from name
//   614  end of the section
#pragma once
#include <cstdint>

#include "host/parsing/expressions.h"
#include "yol/include/template_element.h"

// Bit number of the self-inheritance switch in the flag area.
constexpr int32_t kSelfInheritBit = 64;

// Value types of a StyleAttribute.
namespace stytype {
constexpr int32_t function = 1;
constexpr int32_t colour = 2;
constexpr int32_t font = 3;
constexpr int32_t dimension = 4;
constexpr int32_t text = 5;
constexpr int32_t on_off = 6;      // 1 on, 0 off, -1 automatic
constexpr int32_t justify = 7;     // the letter B, C, L, M, R or T
constexpr int32_t weight = 8;
constexpr int32_t style = 9;
constexpr int32_t width = 10;
constexpr int32_t formatted = 11;  // mapped through a format per value
constexpr int32_t none = 12;       // set to no value
}  // namespace stytype

// Sub-kinds of a function value.
namespace stysub {
constexpr int32_t reference = 0;   // another element's attribute, resolved at restore
constexpr int32_t other = 1;       // resolved at export against a given style
constexpr int32_t symget = 2;      // a macro variable, read at export
constexpr int32_t registry = 3;    // a registry value (not supported at run time)
constexpr int32_t resolve = 4;     // a text resolved per value
constexpr int32_t expression = 5;  // a compiled expression evaluated per value
constexpr int32_t dynamic = 6;     // a value of the output object, per value
}  // namespace stysub

// Units of a dimension.
namespace styunit {
constexpr int32_t none = 0, pt = 1, in = 2, cm = 3, px = 4, percent = 5, mm = 6, spx = 7, ex = 8, em = 9, pc = 10,
                  wt = 11;
}  // namespace styunit

// Colour kinds: 0 given as numbers or resolved; 99 a name that no naming
// scheme knows (black); others: a name resolved when read.
constexpr uint8_t kColourGiven = 0;
constexpr uint8_t kColourUnknown = 99;

// The value a dimension of "*" holds.
constexpr double kDimensionStar = -1.0e300;

// Item statuses of export_style.
namespace stystatus {
constexpr int32_t no_value = 0x8030;     // absent, invalid, or of a type that cannot be exported
constexpr int32_t set_to_none = 0x8038;  // the attribute is set to no value (type 12)
}  // namespace stystatus

// ---- The value area of a StyleAttribute, by type ----
struct StyleFunction {
  StringHandle value;      // the argument text or the referenced element's name
  StringHandle ref_name;   // the referenced attribute's name; null for a reference by id
  int32_t ref_id;          // the referenced attribute's id, 0 when by name
  int32_t sub_kind;
  ExprNode* expression;    // sub-kinds 4 (compiled on first use) and 5
};

struct StyleColour {
  StringHandle name;
  uint8_t red, green, blue;
  uint8_t kind;
  char text[8];  // "#RRGGBB" and a zero byte; empty for an unknown name
};

struct StyleFont {
  StringHandle face;
  const char* face_raw;  // the face name's stored text (valid while its string store lives)
  int32_t face_length;
  double size;
  int32_t unit;
  StringHandle second;
  int32_t weight;  // also the value of a type-8 attribute
  int32_t style;   // type 9
  int32_t width;   // type 10
};

struct StyleDimension {
  double value;  // or kDimensionStar
  int32_t unit;
  StringHandle number;  // the number as written
};

struct StyleText {
  StringHandle text;
  const char* raw;  // the stored text, when known (valid while its string store lives)
  int32_t length;
  uint8_t flag;
};

union StyleValue {
  StyleFunction function;
  StyleColour colour;
  StyleFont font;
  StyleDimension dimension;
  StyleText text;
  int32_t number;       // types 6 and 7
  StringHandle format;  // type 11
};

// One style attribute.
struct StyleAttribute {
  StyleAttribute* next;
  StringHandle name;  // null when the attribute is known by id
  int32_t type;
  int32_t id;          // 0 when the attribute is known by name
  uint8_t local;       // not passed on beyond the first level of inheritance
  uint8_t invalid;     // the value could not be parsed, evaluated or resolved
  uint8_t chain_mark;  // a chain of references passes through the record
  uint8_t own_mark;    // set on the element's own level while it is indexed
  StyleValue value;
  StyleAttribute* scratch;  // a macro variable's value as last exported (not copied with the record)
};

// A node of an attribute index (balanced tree, unsigned key): the attribute
// id, or the text CRC of the attribute's name. Names whose CRCs agree but
// whose texts differ hang on `same_key`.
struct StyleIndexNode {
  TreeNode tree;
  uint32_t key;
  StyleAttribute* record;
  StyleIndexNode* same_key;
};

struct StyleBlock;  // records a style allocated (and owns)
struct StyleSnapshot;  // what an element held, kept aside (yol/styles/style_snapshot.cpp)

// The instance data of a style: the template base's, then these fields.
struct StyleData {
  TemplateData base;
  StyleAttribute* static_list;   // newest first
  StyleAttribute* dynamic_list;  // value-dependent attributes
  TreeNode* id_index;            // StyleIndexNodes by attribute id
  TreeNode* name_index;          // StyleIndexNodes by the name's text CRC
  StyleIndexNode* spare;
  StringHandle from_name;
  ObjectRef from_element;        // resolved from the from name
  int32_t static_count;
  int32_t replacement;           // replaces the element of the same name in the styles it derives from
  StyleAttribute* saved_own;     // the own static list, while a replacement element's is used
  ObjectRef index_owner;         // the element whose indexes this one uses, when it has none of its own
  StyleBlock* blocks;            // every record this style allocated
  uint8_t restored;              // read from a store: shared with every holder of the restore cache
};

// The style data of an object of class TEMPLATE.STYLE (or a class derived
// from it); null for any other object.
StyleData* style_data(Object* object);
