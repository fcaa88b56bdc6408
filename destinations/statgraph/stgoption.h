// The options of a plot, an axis, a legend or an entry as attributes of its
// element: one export of the element's attributes, then each present option
// converted by its kind and added to the element's attribute collection in
// table order.
//
// Kinds:
//   text            the stored text
//   column          written only when the variable dictionary holds the text as a data column
//   bound           `var_name` with a column's name, `name` with a text the
//                   dictionary does not know, nothing for any other name
//   style           resolved as a style reference; nothing when that gives nothing
//   label           unquoted and cleaned by the graph document
//   noaxis          always written: "true" when set and not 0
//   tips            the list of data-tip names that are columns, blank-separated
//   value_or_column `name` with a literal (not empty, not led by a blank) or a
//                   constant's value, `var_name` with a column's name
//   number          `name` with a literal number or a constant's value
//   column_or_text  `var_name` with a column's name, else `name` with the text
//   var_or_style    `var_name` with any name the dictionary holds, else `name`
//                   with the text resolved as a style reference
//   group_first     `var_name` with a column's name when the group (`id`) is
//                   set, the colour (`other`) left out; else `name` with the
//                   colour resolved as a style reference
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "destinations/statgraph/stgelem.h"
#include "yol/include/template_element.h"

enum class Conv { text, column, bound, style, label, noaxis, tips, value_or_column, number, column_or_text,
                  var_or_style, group_first };

struct OptionAttribute {
  int16_t id;
  Conv conv;
  const char* name;
  const char* var_name = nullptr;
  int16_t other = 0;
};

// What conversions need of the `scriptOut` items.
struct ValueContext {
  Object* document = nullptr;
  AttributeItem tables{};
  Object* strings = nullptr;
  Object* dictionary = nullptr;
  Object* style = nullptr;
  Pool* pool = nullptr;  // the element's, for the texts it builds
};
// From the five items in container order.
ValueContext stg_element_context(const ScriptCall& call);
// From six items in class-chain order (the style context in 3, the dictionary in 4).
ValueContext stg_chain_context(const ScriptCall& call);

// export_interface on the element for the asked items (answered in place);
// `flags` (kFlagAreaSize bytes) receives the element's flag values.
Status stg_export(Object* element, const ValueContext& c, std::span<AttributeItem> asked, uint8_t* flags);
// Exports the options and adds them; `flags` (kFlagAreaSize bytes) receives
// the element's flag values. The first failure is answered.
Status stg_add_options(Object* element, const ValueContext& c, Object* attributes,
                       std::span<const OptionAttribute> options, uint8_t* flags);
// Each flag whose "set" mark the element has: "true" or "false" from `flags`.
Status stg_add_flags(Object* element, const uint8_t* flags, Object* attributes, std::span<const FlagAttribute> list);
// Converts one text by its kind and adds what it gives.
Status stg_add_converted(const ValueContext& c, Object* attributes, const OptionAttribute& option,
                         StringHandle text);

// A class's flag declarations (read-write bits of the template's flag area).
template <size_t N>
constexpr std::array<AttributeDeclaration, N> stg_flag_declarations(const FlagAttribute (&flags)[N]) {
  std::array<AttributeDeclaration, N> out{};
  for (size_t i = 0; i < N; ++i)
    out[i] = {flags[i].id, static_cast<int32_t>(offsetof(TemplateData, flags)), attraccess::read_write, ty::flag,
              flags[i].bit, 0, 0};
  return out;
}
