// The routines that turn an element's option values into the texts of the
// graph description: names of the variable dictionary (the graph view's map
// from a name to its DataTerm), references into the destination's style
// ("GraphData1:LINECOLOR"), texts cleaned by the graph document, attribute
// items rendered as text, and the engine's colour text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/status.h"
#include "yol/include/string_manager.h"

namespace stgstatus {
// A text too long for the second cleaning, or a dynamic variable of the wrong type.
constexpr Status internal_error = st::make(0x80122252u);
// An attribute item of a type that has no text.
constexpr Status no_text_form = st::make(0x80122256u);
}  // namespace stgstatus

// The longest text cleaned a second time.
inline constexpr size_t kCleanTwiceLimit = 256;

// What the variable dictionary holds under a name.
struct DictionaryEntry {
  bool known = false;     // the map holds the name
  bool matched = false;   // the view matched it to a constant or a column
  bool column = false;    // matched, and a data column
  bool has_value = false; // matched, and a constant whose text is `value`
  std::string value;      // a numeric constant formatted "%-32g", or a text constant
};
DictionaryEntry stg_lookup(Object* dictionary, Object* strings, StringHandle name);
// True when the dictionary holds the name as a matched data column.
bool stg_is_column(Object* dictionary, StringHandle name);

// The value a dynamic-variable table (or a table it falls back to through its
// parent links) holds under the name; false when none holds it.
bool stg_dynamic_value(Object* table, StringHandle name, AttributeItem* out);

// The text a dynamic-variable table gives the name (the tables in order, each
// following its parent links); the name's own text when none holds it. A
// value that is not text fails with internal_error.
Status stg_dynamic_name(const AttributeItem& tables, Object* strings, StringHandle name, StringHandle* out);

// Resolves "element:attribute" against the style context: the value's own
// handle when it has no colon; null when the element or the attribute gives
// nothing (no failure).
Status stg_style_ref_to_value(Object* style, Object* strings, StringHandle value, StringHandle* result);

// The graph document's cleaning: once, or (mode 1) twice, where a first result
// longer than 256 bytes fails with internal_error. An empty text stays empty.
Status stg_clean_string(Object* document, int32_t mode, std::string* text);
// Whether the document asks for text to be cleaned twice (its attribute 103 is 1).
int32_t stg_clean_mode(Object* document);
// A stored text with its enclosing quotes (and their doubling inside) removed.
std::string stg_unquote(std::string_view stored);
// A label: unquoted, then cleaned by the document as its mode asks.
Status stg_label(Object* document, std::string_view stored, std::string* out);

// One attribute item as text, cut to `size` bytes.
Status stg_item_text(Object* strings, const AttributeItem& item, size_t size, std::string* out);

// The engine's colour text: "CX" and two upper-case hex digits per byte.
std::string stg_colour_text(uint8_t red, uint8_t green, uint8_t blue);
