// What the graph template's compiler shares between its files: the grammar
// (stgstgr), the reductions and element builders (stggrpg), the option
// expressions and graph functions (stgexpr), the generated computations
// (stggenr) and the listing (stgsrce).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "destinations/statgraph/classes.h"
#include "host/parsing/grammar.h"
#include "host/parsing/tokens.h"
#include "yol/include/parser_driver.h"

struct ExprNode;

// Statuses of the compiler.
namespace stgst {
constexpr Status not_here = st::make(0x801222ADu);       // a statement not allowed where it stands
constexpr Status blank_in_token = st::make(0x801222CAu);
constexpr Status value_too_long = st::make(0x801222CBu);  // over 255 characters
constexpr Status inconsistent = st::make(0x80122252u);    // substitutions: the source, a line
constexpr Status empty_term = st::make(0x80122253u);
constexpr Status expression_too_long = st::make(0x80122260u);
constexpr Status expression_malformed = st::make(0x80122261u);
}  // namespace stgst

// The longest option value or name list, in characters.
inline constexpr int32_t kStgValueMost = kStgTextCapacity - 1;
// The length limit of a generated base name that suffixes will follow.
inline constexpr int32_t kStgBaseNameLimit = 29;

// ---- The grammar ----
const Grammar* stgstgr();
std::span<const char* const> stg_vocabulary();
std::string_view stg_grammar_text();

// ---- One reduction ----
struct StgCall {
  Object* self = nullptr;
  ClassRecord* context = nullptr;
  StatGraphData* d = nullptr;
  parse_grammar* descriptor = nullptr;
  const Token* lookahead = nullptr;
  const ActionRecord* action = nullptr;
  Object* dictionary = nullptr;  // the dynamic-variable set
  ParseControl* control = nullptr;
  AttributeItem* items = nullptr;
  int32_t count = 0;

  Tokenizer* tokens() const { return descriptor ? descriptor->tokenizer : nullptr; }
  // The token the action stands after.
  const Token& token() const { return tokens()->current(); }
  int16_t l() const { return action->count > 0 ? action->values[0] : -1; }
  int16_t h() const { return action->count > 1 ? action->values[1] : -1; }
};

// A token's text as written in the source (a string with its quotes).
std::string stg_raw_text(const StgCall& c, const Token& token);
StringHandle stg_handle(const StatGraphData* d, std::string_view text);
std::string stg_text(const StatGraphData* d, StringHandle handle);
// Appends a handle (or a text) to the source tokens.
Status stg_save_handle(StatGraphData* d, StringHandle handle);
Status stg_save_text(StatGraphData* d, std::string_view text);
Status stg_save_mark(StatGraphData* d, int32_t token);
// The current option id of an element, -1 when none.
int32_t stg_option_id(Object* element);
Status stg_set_option_id(Object* element, int32_t id);
// The object an element holds under an attribute (a list it publishes).
Object* stg_held_object(Object* element, int32_t id);
// The element receiving the options: `current`, else the template.
inline Object* stg_target(const StgCall& c) { return c.d->current ? c.d->current : c.self; }

// ---- Option expressions and graph functions ----
// The graph function of a name with `arguments` arguments: its code, or 0.
int32_t stg_graph_function(std::string_view name, int32_t arguments);
// The suffixes of generated result columns and the attribute each sets.
struct AutoSuffix {
  const char* suffix;
  int16_t attribute;
};
std::span<const AutoSuffix> stg_autogen_suffixes();
// A name of the dynamic-variable set: 1 for a dynamic variable (its class in
// *cls when asked), else 0.
int32_t stg_is_dynamic(Object* dynamic_set, std::string_view name, int32_t* cls = nullptr);
// Parses an option expression into records; `out` gets the rewritten text
// (the generated name when the whole expression became one record).
Status stg_parse_expression(StatGraphData* d, Object* self, int32_t limit, std::string_view text, std::string* out);
// Collects an expression's text from the tokens (flags 0x80: "(" was read;
// 0x40: take the tokens). `single` tells that one token stood in parentheses.
namespace stgcollect {
constexpr int32_t opened = 0x80;
constexpr int32_t take = 0x40;
}  // namespace stgcollect
Status stg_collect_expression(const StgCall& c, int32_t flags, std::string* text, bool* single,
                              Token* single_token);
// Classification and storage of a name. `attribute` 0 for none.
namespace stgrecord {
constexpr int32_t unresolved = 1;
constexpr int32_t data_term = 2;
}  // namespace stgrecord
struct NameUse {
  int32_t attribute = 0;
  int32_t type = 5;
  bool append = false;   // through set_boolean
  bool collect = false;  // into the collect target
  int32_t record = 0;    // stgrecord bits
};
Status stg_check_set_dynamic(const StgCall& c, StringHandle name, NameUse use);
Status stg_add_unresolved(StatGraphData* d, StringHandle name, int32_t cls, int32_t record);
// Lowers the use count of a data term; at 0 it leaves the dictionary.
Status stg_process_usage(StatGraphData* d, std::string_view name);

// ---- Generated computations ----
Status stg_generate_box(const StgCall& c);
Status stg_generate_ellipse(const StgCall& c);
Status stg_generate_bins(const StgCall& c);
Status stg_density_text(const StgCall& c);
Status stg_generate_density(const StgCall& c);
Status stg_diagonal(const StgCall& c);
// Quotes the value of `option` in `text` (OPTION=value up to "," or ")").
// False when the text cannot hold it.
bool stg_quote_option_literal(std::string* text, size_t capacity, std::string_view option);

// ---- Methods of TEMPLATE.STATGRAPH ----
Status stg_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*);
Status stg_semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);
Status stg_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*);

// The attribute an option word sets, 0 for none.
int32_t stg_option_attribute(std::string_view keyword);
// The first axis of a kind among a layout's children, or null.
Object* stg_find_axis(Object* layout, int32_t kind);
// Whether the colour table knows a name (its first 8 characters).
bool stg_known_color(std::string_view name);
// A data term of an option (kind 19): term kind 3 an expression in
// parentheses, otherwise the token with the kind as its type.
Status stg_process_data_term(const StgCall& c, int32_t option_id, int32_t term_kind);
// The option word of an attribute (its first in the table), empty for none.
std::string_view stg_option_word(int32_t id);
// The element of a list at a position (from 1), asked as `type`; a failure
// gives an empty item.
AttributeItem stg_list_at(Object* list, int32_t position, uint16_t type);
