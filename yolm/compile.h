// What the compile side of the template classes shares: the compile scratch
// record of a template, the call of one semantic action, the class grammars,
// and the base methods every class level reaches (parse, semantics).
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/parsing/grammar.h"
#include "host/core/status.h"
#include "host/parsing/tokens.h"
#include "host/parsing/expressions.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/parser_driver.h"
#include "yol/include/string_manager.h"

namespace yolm {

// Kinds of a declared variable: the dictionary's kind ids.
namespace varkind {
constexpr int32_t dynamic = 596;
constexpr int32_t mvar = 544;
constexpr int32_t nmvar = 625;
}  // namespace varkind

// The message table of the template compiler.
constexpr int32_t kTemplateMessages = 580;
// How deep definitions nest in one source; a dictionary chain is never
// followed further than this either.
constexpr int32_t kMaxNesting = 100;

// The current option id after a rejected declaration: its label is ignored.
constexpr int32_t kRejectedOption = -999;

// A TRANSLATE or CELLSTYLE item being read.
struct PendingItem {
  ExprNode* condition = nullptr;
  ExprNode* value = nullptr;
  StringHandle as = nullptr;
};

// A class's own working record, kept in the base scratch (the text a title
// statement is building, a table's list state); made by the class's first action.
struct ClassScratch {
  virtual ~ClassScratch() = default;
};

// The compile scratch of one template: what a definition's actions hand on to
// each other. It lives beside the template for as long as the template does
// (the cell in `owner` is cleared when the template is deleted).
struct CompileScratch {
  ObjectRef owner{};
  int32_t option_id = -1;
  std::string child_name;     // nested DEFINE: pending name
  std::string child_class;    // nested DEFINE: pending class word
  Object* current = nullptr;  // the child being edited (nested EDIT)
  bool current_from_path = false;
  bool trace_trees = false;
  bool inline_follows = false;
  bool nolist = false;
  bool nesting = true;                     // the class grammar takes nested DEFINE
  ConditionalList* list = nullptr;         // the conditional list being read
  PendingItem pending;
  std::unique_ptr<ClassScratch> own;  // the class's working record, or null
  // kListingAsksQuery while a table lists its children: the class word of a
  // child that a name list holds is implied, and the other children are
  // written with NOLIST.
  uint8_t listing_marker = 0;
  Object* inline_style = nullptr;  // the inline style just read, until it is placed
};
constexpr uint8_t kListingAsksQuery = 255;

// The scratch of a template, made when missing (null only without memory).
CompileScratch* scratch_of(Object* element);
// The scratch when the template has one, else null.
CompileScratch* find_scratch(Object* element);
// The class's working record of a template, made when missing (null only
// without memory). One class compiles a template, so its record is of type T.
template <class T>
T* own_scratch(Object* element) {
  CompileScratch* scratch = scratch_of(element);
  if (!scratch) return nullptr;
  if (!scratch->own) scratch->own.reset(new (std::nothrow) T);
  return static_cast<T*>(scratch->own.get());
}

// A class grammar: read once from its text; `nesting` is false when the
// grammar holds the keyword __NODEFINE (the class takes no nested DEFINE).
struct ClassGrammar {
  const Grammar* grammar = nullptr;
  bool nesting = true;
};
// Reads and checks a grammar text once per name (the names are static
// strings); an unreadable grammar is logged once and gives no grammar.
ClassGrammar class_grammar(std::string_view name, std::string_view text);

// The grammar text of a class: the statements common to every class (NOTES,
// declarations, TREE$, nested DEFINE and EDIT, END), the shared value rules
// (text_value, integer_value, boolean_option, format_value, parent_value,
// style_value, just_value, vjust_value, word_value), then `settings`: the
// class's rule `settings` and the rules it names. Without nesting the grammar
// holds __NODEFINE (a nested DEFINE is then refused). `yoltmpg` is the minimal
// grammar (no settings).
std::string class_grammar_text(std::string_view settings, bool nesting);
ClassGrammar yoltmpg();
ClassGrammar yoltreg();  // the tree statements

// One call of `semantics`: what the parser hands over.
struct SemanticCall {
  Object* self = nullptr;
  ClassRecord* context = nullptr;
  parse_grammar* descriptor = nullptr;
  const Token* token = nullptr;
  const ActionRecord* action = nullptr;
  Object* dictionary = nullptr;
  ParseControl* control = nullptr;
  AttributeItem* items = nullptr;  // the six items, to pass on unchanged
  int32_t count = 0;

  int16_t arg(int32_t i) const { return action->value(i); }
  bool has_arg(int32_t i) const { return i < action->count; }
  Tokenizer* tokens() const { return descriptor ? descriptor->tokenizer : nullptr; }
};
// Reads the six items of `semantics`; false when they are not there.
bool semantic_call(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, SemanticCall* out);

// The base parse: runs the statement parser over the grammar on the template,
// with the items of `parse` (0 the parse control; 550 the tokenizer; 105 the
// tokenizer option pairs; 612 a dictionary to use; 296 the driver's flags,
// 1 unless given; 524 whether "=" stands alone, 1 unless given; 174 a list
// the items continue in). Without a grammar, 0. A class whose tokens need
// shaping before the parser sees them gives its token function (host/parsing/grammar.h).
Status base_parse(Object* self, int32_t count, AttributeItem* items, const ClassGrammar& grammar,
                  TokenFunction token_function = nullptr);

// Marks the statement in error after a failure: the status is reported (a
// message already written is given as st::reported) and the action answers 0.
Status reject(const SemanticCall& c, Status status);

// The kinds of base action.
namespace act {
constexpr int16_t tokenizer_option = 1;
constexpr int16_t statement_start = 2;
constexpr int16_t statement_end = 3;
constexpr int16_t attribute = 4;
constexpr int16_t inline_style = 5;
constexpr int16_t trace_trees = 6;
constexpr int16_t notes = 7;
constexpr int16_t declaration = 8;
constexpr int16_t nested_define = 9;
constexpr int16_t nested_edit = 10;
constexpr int16_t end = 11;
constexpr int16_t conditional = 12;
constexpr int16_t first_class_kind = 13;
}  // namespace act

// The base actions (every kind below 13), one file each group.
Status attribute_action(const SemanticCall& c);    // kind 4
Status declaration_action(const SemanticCall& c);  // kind 8
Status nested_action(const SemanticCall& c);       // kinds 9 and 10
Status inline_style_action(const SemanticCall& c); // kind 5
Status conditional_action(const SemanticCall& c);  // kind 12

// ---- Helpers the actions share ----
// The template's string manager and a handle of a text in it.
Object* string_manager_of(Object* element);
StringHandle text_handle(Object* element, std::string_view text);
// Why `text` got no handle: an empty text has none (0, and the null handle
// stands for it); a text longer than the store keeps is an ERROR at the
// statement naming the limit (st::reported); anything else is out of memory.
Status text_refused(const SemanticCall& c, std::string_view text);
std::string handle_text(Object* element, StringHandle handle);
// A token's text (a word as written, a string's value, a number as written).
std::string token_text(const Token* token);
// The kind a name has in the dictionary (varkind, a class number, or 0 when absent),
// and its object. A name the dictionary lacks is looked for in the enclosing
// definitions' dictionaries, nearest first.
int32_t dictionary_kind(Object* dictionary, std::string_view name, Object** object = nullptr);
// The same, in this definition's own dictionary only.
int32_t own_dictionary_kind(Object* dictionary, std::string_view name, Object** object = nullptr);
Status dictionary_add(Object* dictionary, std::string_view name, int32_t kind, Object* object);
// Resolves the names of an expression compiled in a definition against its
// variables (`resolve_tree` with the context word, "COMPUTE", "TRANSLATE" or
// "CELLSTYLE"). A null tree: 0.
Status resolve_names(Object* self, ExprNode* tree, Object* dictionary, const char* context_word);
// The rest of a dotted name whose first level was just read: "." and a name as
// long as they follow (".b.c"), taken from the tokenizer; empty when none follows.
std::string take_dotted_rest(Tokenizer* t);

}  // namespace yolm
