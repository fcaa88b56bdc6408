// What every semantic action of the output statement is given, and the
// routines of each kind of action.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/parsing/grammar.h"
#include "host/core/status.h"
#include "statement/statement_data.h"
#include "yol/include/control_blocks.h"
#include "yol/include/parser_driver.h"

// Action kinds.
namespace action {
constexpr int16_t refresh_path = 1;
constexpr int16_t complete = 2;
constexpr int16_t tokenizer_option = 3;
constexpr int16_t trace = 4;
constexpr int16_t request = 5;
constexpr int16_t output_entry = 6;
constexpr int16_t preferences = 7;
constexpr int16_t rbest = 8;
constexpr int16_t proc_title = 9;
constexpr int16_t results = 10;
constexpr int16_t graphics = 11;
constexpr int16_t verify = 12;
constexpr int16_t proc_label = 13;
constexpr int16_t max_decimals = 14;
constexpr int16_t escape_chars = 15;
constexpr int16_t monitor = 16;
constexpr int16_t use_gopt = 17;
constexpr int16_t template_path = 18;
constexpr int16_t output_path = 19;
}  // namespace action

// Groups of the request action (kind 5, second value).
namespace group {
constexpr int16_t reset = 0;
constexpr int16_t destination = 1;
constexpr int16_t printer = 2;
constexpr int16_t close = 3;
constexpr int16_t general = 4;
constexpr int16_t document = 7;
constexpr int16_t selection = 8;
constexpr int16_t which = 9;
constexpr int16_t entry_end = 10;
constexpr int16_t persist = 11;
constexpr int16_t datapanel = 12;
constexpr int16_t nowarn = 13;
constexpr int16_t colsep = 14;
constexpr int16_t event = 15;
constexpr int16_t layout = 16;
constexpr int16_t send = 999;
}  // namespace group

namespace stmtst {
// A request needed more than its 40 items, or more text than its area holds.
constexpr Status block_full = st::make(0x80122140u);
// A layout request with more numbers than it holds: message 587, the statement goes on.
constexpr Status too_many_numbers = -1;
}  // namespace stmtst

struct ActionCall {
  Object* self;
  StatementData* d;
  parse_grammar* descriptor;
  const Token* token;
  const ActionRecord* record;
  ParseControl* control;

  int16_t value(int32_t i) const { return record->value(i); }
  SessionControlBlock* block() const { return d->yol.session; }
  Object* server() const;
  Object* path_manager() const;
  // The current token's text (a string's value, a word or number as written).
  std::string_view text() const;
  // Marks the statement failed: later actions of it change nothing.
  void fail() const { descriptor->status = 1; }
};

// An item that refers to a record the request hands over (type 7).
inline AttributeItem item_ref(int16_t id, void* record) {
  AttributeItem it = item_of(id, ty::v64);
  it.v.ptr = record;
  return it;
}

// ---- The request being collected (parameter_block.cpp) ----
// Empties the request and its texts (the attribute lists keep their memory).
void block_reset(StatementData* d, Pool* pool);
// Adds an item; false (with the diagnostic) when the block is full.
bool block_add(StatementData* d, const AttributeItem& item);
bool block_add_i32(StatementData* d, int16_t id, int32_t value);
// A text item whose text is copied into the request's area, cut to 256 bytes.
bool block_add_text(StatementData* d, int16_t id, std::string_view text);
// A text item whose text is copied whole into the object's pool.
Status block_add_copy(StatementData* d, Pool* pool, int16_t id, std::string_view text);
// Keeps a block of the object's pool until the next reset.
bool block_keep(StatementData* d, void* block);
// Sends the items collected to the server with a selector.
Status block_send(const ActionCall& c, int32_t selector, int32_t extra = 0);
// The status and diagnostic of a request with no room left.
Status block_full(const ActionCall& c);
// The current token's number as a 32-bit integer (0 without a token). A
// number out of that range is an ERROR naming its line and column, and
// fails the statement: false, and *value is 0.
bool token_int32(const ActionCall& c, int32_t* value);
// The text of an option that keeps at most kTextMax bytes: a longer one gets
// a WARNING naming its line and column (the request keeps its start).
std::string_view bounded_text(const ActionCall& c, std::string_view text);

// ---- The kinds of actions ----
Status request_action(const ActionCall& c);      // kind 5
Status destination_keyword(const ActionCall& c);  // kind 5, group 1
Status printer_option(const ActionCall& c);       // kind 5, group 2
Status general_option(const ActionCall& c);       // kind 5, group 4
Status document_option(const ActionCall& c);      // kind 5, group 7
Status selection_action(const ActionCall& c);     // kind 5, groups 8 to 11 and 13
Status layout_action(const ActionCall& c);        // kind 5, group 16
Status output_entry_action(const ActionCall& c);  // kind 6
// Data-set options are read by their action, not by the grammar: a statement
// that has already failed still reads past them, keeping nothing, so that its
// failure is not followed by a syntax error.
bool reads_data_set_options(const ActionRecord& r);
Status read_data_set_options(const ActionCall& c, bool keep);
Status template_path_action(const ActionCall& c);  // kind 18
Status output_path_action(const ActionCall& c);    // kind 19
Status trace_action(const ActionCall& c);          // kind 4
Status graphics_action(const ActionCall& c);       // kind 11
Status session_flag_action(const ActionCall& c);   // kinds 8 to 10, 12 and 17
Status session_text_action(const ActionCall& c);   // kinds 13 to 16

// ---- Dotted names (dotted_names.cpp) ----
void name_start(DottedName* name, std::string_view level);
void name_append(DottedName* name, std::string_view level);
std::string_view name_view(const DottedName& name);
// Splits "library.member" (or "member": the session's default library);
// false, with message 453 naming the statement part, when it cannot be split.
bool split_store_name(const DottedName& name, const char* what, std::string* library, std::string* member);
// The session's default library, blanks stripped.
std::string default_library();

// Frees the output path under construction (no directory-end event).
void drop_path(StatementData* d);
// Frees what the object holds between statements (its delete).
void statement_release(StatementData* d, Pool* pool);
