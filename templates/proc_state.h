// The state of one template procedure step and the routines its actions share.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/filerefs.h"
#include "host/parsing/grammar.h"
#include "host/parsing/tokens.h"
#include "yol/include/parser_driver.h"
#include "yol/include/string_manager.h"

namespace tmpl {

constexpr int32_t kProcMessages = 139;
constexpr int32_t kStoreMessages = 580;
constexpr int32_t kLibraryLength = 8;
constexpr int32_t kMemberLength = 32;
constexpr int32_t kNotesLength = 512;
constexpr int32_t kWordLength = 32;

// Store access of STORE= and PATH stores.
namespace access {
constexpr int32_t read = 1;
constexpr int32_t write = 2;
constexpr int32_t update = 8;
constexpr int32_t any = 547;  // remove: a store of any access
}  // namespace access

// LIST sort keys (negated when descending) and STATS bits.
namespace sortkey {
constexpr int32_t link = 1;
constexpr int32_t label = 2;
constexpr int32_t size = 4;
constexpr int32_t created = 8;
constexpr int32_t type = 16;
constexpr int32_t path = 32;
}  // namespace sortkey

// PATH modes.
namespace pathmode {
constexpr int32_t none = 0;
constexpr int32_t prepend = 1;
constexpr int32_t remove = 179;
constexpr int32_t append = 943;
}  // namespace pathmode

struct TemplateProcState {
  ParseControl* control = nullptr;
  Tokenizer* tokens = nullptr;
  Object* server = nullptr;
  Object* path_manager = nullptr;
  Object* strings = nullptr;         // the task's string manager
  Object* manager = nullptr;         // the output manager of the run (LIST and TEST outputs)
  Pool* pool = nullptr;              // the work pool of the statement
  bool pool_used = false;
  Object* current = nullptr;         // the template being defined or edited
  std::vector<std::string> building;  // levels of the name being read
  std::string first_name;            // dotted
  std::string second_name;
  std::string library;  // STORE= or a PATH store, upper case
  std::string member;
  int32_t access = access::read;
  bool store_given = false;
  int32_t path_mode = pathmode::none;
  bool path_replace = true;
  int32_t store_message = 15;
  std::string statement_word;
  std::string notes;
  std::string class_word;  // kept across statements
  std::string stored_name;  // the template last stored (kept)
  int32_t sort_key = sortkey::path;
  bool descending = false;
  int32_t statistics = 0;
  char file_ref[2][8] = {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
  bool file_assigned[2] = {false, false};
  // TEST: the data set, the data object reading it, the TYPE= pairs
  // (column name, template name) and IMMEDIATE_FLUSH.
  std::string test_library;
  std::string test_member;
  Object* test_data = nullptr;
  std::vector<std::pair<StringHandle, StringHandle>> types;
  StringHandle pending_key = nullptr;
  bool immediate_flush = false;
  int32_t worst = 0;        // the worst state of a discarded definition
  int32_t failures = 0;     // the worst state of the other statements
  bool keep = false;        // skip the next end-of-statement reset
  // The open definition could not read its statements (no compiler for its
  // class, say): its END stores nothing. Kept apart from the parse state,
  // which the statements read after it start afresh.
  bool definition_failed = false;
  bool follow = true;
  bool stored = false;
  bool path_pushed = false;
};

// The state of the step, reached from the parser's descriptor.
TemplateProcState* state_of(parse_grammar* descriptor);

// The procedure's grammar.
const Grammar* tmplgrm();
// The semantic callback of the procedure's grammar.
Status tmplsem(parse_grammar* descriptor, const Token* token, const ActionRecord* action);

// ---- Statement actions, by file ----
void end_of_statement(TemplateProcState& s);
Status define_template(TemplateProcState& s);   // 16
Status edit_template(TemplateProcState& s);     // 18
Status end_definition(TemplateProcState& s);    // 19
Status delete_template(TemplateProcState& s);   // 13
Status link_template(TemplateProcState& s);     // 10
Status list_templates(TemplateProcState& s);    // 27
Status source_templates(TemplateProcState& s);  // 31
Status path_action(TemplateProcState& s, const Token* token, int16_t which);  // 20
Status test_action(TemplateProcState& s, const ActionRecord& a);            // 23, 24, 25
// The test data object goes (end of TEST, end of the step).
void drop_test_data(TemplateProcState& s);
Status set_macro_var(TemplateProcState& s);
// The default path: QUVUSER.TEMPLAT to update and QUVHELP.TMPLMST to read, or
// the master store alone.
Status add_default_stores(TemplateProcState& s, bool master_only);

// ---- Shared routines ----
// Raises the severity of the statement (failures) to at least `severity`.
void raise(TemplateProcState& s, int32_t severity);
// Logs a failed call and raises the severity to 2.
void log_failure(TemplateProcState& s, Status status);
// A fileref text without trailing blanks ("" when blank).
std::string file_ref_text(const char ref[8]);
// Upper case (ASCII).
std::string upper(std::string_view text);

}  // namespace tmpl
