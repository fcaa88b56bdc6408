// export_interface (263) of TEMPLATE.TEMPLATE: how a template element's users
// read it. The caller names the attributes it wants and the type it wants each
// in; the element answers from its own and inherited attributes, resolves the
// attributes that refer to a dynamic variable (supplied by the caller's source
// objects), a macro variable or a numeric macro variable, and can compute its
// effective flags over its parent chain.
//
// The export only reads the element, its parents and its class: every answer
// and every intermediate value lives in the caller's items or in space of the
// call's own, so that one template can serve several readers at once and an
// answer never depends on what earlier exports did.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/status.h"
#include "yol/include/template_element.h"

struct TokenAnchor;

// Type 26: an array of object references (length = count, pointer = array).
constexpr uint16_t kObjectArrayType = 26;

// Where a reference attribute (type 28, one nested item) takes its value from:
// the nested item's id. Its value is the variable's name.
namespace tsource {
constexpr int16_t undefined = 0;
constexpr int16_t dynamic = 596;        // a named value of the caller's source objects
constexpr int16_t macro = 544;          // a macro variable (text)
constexpr int16_t numeric_macro = 625;  // a macro variable read as a number
}  // namespace tsource

// Per-item statuses of a request (the call itself still answers 0).
namespace exportst {
constexpr Status no_value = 0x8030;   // absent, no value, or not given in the wanted type
constexpr Status undefined = 0x8038;  // set to undefined
constexpr Status too_few_items = st::make(0x80008021u);
}  // namespace exportst

// The method, as the class set-up binds it.
Status template_export_interface(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                 AttributeItem* items, Callable* callable);

// ---- Shared by the parts of the export (requests and flags) ----

// One export call: the element and what the caller supplied.
struct ExportCall {
  Object* element = nullptr;
  const TemplateData* data = nullptr;
  Object* const* sources = nullptr;  // the caller's source objects for dynamic variables
  int32_t source_count = 0;
  TokenAnchor* anchor = nullptr;  // the symbol tables' anchor, asked for once per call

  Object* manager() const { return data->string_manager; }
};

// The first source object's value of a dynamic variable (type 0 when none has it).
AttributeItem export_dynamic_value(const ExportCall& call, StringHandle name);
// The text of a string handle in the element's string manager.
std::string export_text(const ExportCall& call, StringHandle handle);
// A macro variable's value; false when it has none. The host's copy is released
// before this returns.
bool export_macro_value(ExportCall& call, std::string_view name, std::string* value);
// A boolean word ("YES", "_OFF_", "1" ... in any case): 1 on, 0 off, -1 none.
int32_t export_boolean_word(std::string_view text);
// The name of an item type, for messages.
std::string export_type_name(uint16_t type);
// Message 42 of table 580: a value of one type cannot be given in another.
void export_type_message(int32_t attribute, const std::string& wanted, uint16_t stored);
// Message 166 of table 580: a macro variable's value is no number.
void export_not_number_message(std::string_view name);

// Answers one request item in place (value and per-item status).
void export_answer_request(ExportCall& call, AttributeItem* request);
// Computes the effective flags into the caller's 14 bytes.
void export_effective_flags(ExportCall& call, Object* element, uint8_t* area);
