// The prepared form of a tagset's statement lists, made once per document
// the first time a list runs and kept while the tagset's events stay as they
// are: each statement's operands with their texts read, their event
// variables and style attributes by number and their memory variables by
// lower-case name (each with the variable it found last), and the kind of
// work each statement does. The interpreter still walks the list (levels,
// blocks, TRIGGER, BREAK and the budget are its own); a statement with a
// prepared condition or body runs that form instead of reading its operands
// again. What is not prepared (a host expression, a stream, a macro
// variable, a function call, an element) runs as the interpreter reads it,
// so the bytes written and the messages are the same either way.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct EventArgument;
struct EventCommand;
struct MemoryValue;
class VariableReferences;

struct PreparedOperand {
  enum class Kind : uint8_t { line_end, literal, event_variable, style_slot, memory };
  Kind kind = Kind::literal;
  bool held = false;      // a literal written only when the value after it is not empty
  bool line_end = false;  // a line end follows, folded into this operand's piece
  int32_t number = 0;     // the event variable's or the style attribute's number
  std::string text;       // a literal's text, a memory variable's lower-case name
  // The memory variable the name found last, while the set's version holds.
  mutable MemoryValue* memory = nullptr;
  mutable uint64_t version = 0;
};

// A host expression the prepared form answers itself while its values are
// plain numbers: a comparison of a variable with a number (`$span = 1`,
// `font_weight > 0`), or, for EVAL, one variable. A side is a variable's
// reference text as the expression names it, or a number ("" reference).
struct PreparedExpression {
  int16_t op = 0;  // the comparison's node kind; 0 for one variable
  std::string reference[2];
  double number[2] = {0, 0};
  // A memory variable, event variable or style attribute the reference
  // names, read as an operand (a dynamic variable is resolved by its text).
  bool operand[2] = {false, false};
  PreparedOperand variable[2];
};

enum class PreparedBody : uint8_t {
  none,          // run as the interpreter reads it
  put,           // PUT, PUTQ, PUTL over prepared operands
  set_literal,   // SET of a memory variable to one quoted text
  unset_memory,  // UNSET of memory variables
  trigger,       // TRIGGER of an event of this file whose lists are straight
  eval_variable  // EVAL of a memory variable to one variable's value
};

class PreparedList;

struct PreparedCommand {
  const EventCommand* command = nullptr;
  // A condition with a function (EXISTS, ANY, CMP, CONTAINS) over prepared operands.
  bool condition = false;
  std::vector<PreparedOperand> condition_operands;
  // A condition that is a host expression of a comparison (and an EVAL's
  // expression): answered here while its values are plain numbers.
  bool comparison = false;
  PreparedExpression expression;
  PreparedBody body = PreparedBody::none;
  std::vector<PreparedOperand> operands;  // PUT: what it writes; SET and UNSET: the variables
  std::string literal;                    // SET: the text
  // TRIGGER: the event's name, and the prepared lists of its start and finish.
  std::string name;
  const PreparedList* start_list = nullptr;
  const PreparedList* finish_list = nullptr;
  // The statement can run in a straight list: it opens no level (no DOVARS,
  // no TRIGGER but a straight one) and moves the walk only within its list
  // (a DO, ELSE or DONE of a block that is no WHILE loop; no STOP, CONTINUE,
  // BREAK or BREAKIF).
  bool straight = false;
  // DO and ELSE: where the statement's jump goes in the list, and for an
  // ELSE the DONE of its block; -1 for none.
  int32_t jump = -1;
  int32_t block_end = -1;
};

class PreparedList {
 public:
  // The prepared form of `c`, a statement of this list, or null. `at` is
  // where the list stood: a list walked in order finds each statement there.
  const PreparedCommand* find(const EventCommand* c, int32_t& at) const {
    const auto n = static_cast<int32_t>(commands_.size());
    if (at >= 0 && at < n && commands_[static_cast<size_t>(at)].command == c)
      return &commands_[static_cast<size_t>(at++)];
    for (int32_t i = 0; i < n; ++i)
      if (commands_[static_cast<size_t>(i)].command == c) {
        at = i + 1;
        return &commands_[static_cast<size_t>(i)];
      }
    return nullptr;
  }
  void add(PreparedCommand c) { commands_.push_back(std::move(c)); }
  const std::vector<PreparedCommand>& commands() const { return commands_; }
  // Every statement runs in order, or jumps within its blocks: no loop, no
  // BREAK, no level opened but a straight one. Such a list runs as a plain
  // loop over its statements, its triggers' lists inside it.
  bool straight() const { return straight_; }
  // The list made whole: its blocks' jumps found, whether it is straight.
  void done();

 private:
  int32_t index_of(const EventCommand* c) const;
  bool resolve_block(PreparedCommand& p);
  std::vector<PreparedCommand> commands_;
  // False until done (a list that triggers itself is not straight).
  bool straight_ = false;
};

// The prepared lists of one document, by the list's first statement. Every
// event made or resolved (the generation of the handle texts) retires them;
// lists retired while statements run are freed only when none runs.
class PreparedLists {
 public:
  // The prepared form of the list starting at `first`, made now if need be;
  // null for no list.
  const PreparedList* of(const EventCommand* first, const VariableReferences& refs);
  // Runs of this document's statements, so that retired lists outlive them.
  void run_started() {
    if (running_ == 0) retired_.clear();
    ++running_;
  }
  void run_ended() { --running_; }

 private:
  PreparedCommand prepare(const EventCommand* c, const VariableReferences& refs);
  uint64_t generation_ = 0;
  int32_t running_ = 0;
  std::unordered_map<const EventCommand*, std::unique_ptr<PreparedList>> lists_;
  std::vector<std::unique_ptr<PreparedList>> retired_;
};

// The prepared form of one statement (body none when nothing of it is),
// a TRIGGER's target lists left to the caller.
PreparedCommand prepare_command(const EventCommand* c, const VariableReferences& refs);
