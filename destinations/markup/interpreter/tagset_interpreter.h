// The statements of one tagset event run for a markup document: the walk of
// a statement list with its conditions and blocks, the nested levels that
// `trigger` and `dovars` open, output gathered as pieces, memory variables,
// lists, dictionaries and streams. One interpreter serves one run of one
// list (an empty element runs two); what outlives the call is the document's
// TagsetState. Every run counts against the budget of its outermost call.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/markup/interpreter/run_budget.h"
#include "destinations/markup/interpreter/tagset_call.h"
#include "destinations/markup/interpreter/tagset_document.h"
#include "destinations/markup/interpreter/tagset_state.h"
#include "destinations/markup/interpreter/variable_references.h"

struct EventArgument;
struct EventCommand;
struct EventCondition;
struct ExprNode;
struct ExprResult;
struct PreparedCommand;
struct PreparedExpression;
struct PreparedOperand;

// Output pieces wait in a buffer of this many; more than kPiecesWaitMax
// waiting are written before the next statement or operand.
constexpr int32_t kPiecesMax = 200;
constexpr int32_t kPiecesWaitMax = 175;
// Formatted numbers share one buffer the pieces point into; a number that
// would fill it past this many characters has the pieces written first.
constexpr int32_t kNumberBufferFill = 16;
// The host expression reader is reset after this many evaluations.
constexpr int32_t kEvaluationsBeforeReset = 1000;

// Past a function call's operands (the operand after its matching end), and
// past a subscripted variable's subscript.
const EventArgument* past_call(const EventArgument* call);
const EventArgument* past_subscript(const EventArgument* indexed);

// What a condition's function (1 the first operand's number, CMP, ANY,
// EXISTS, CONTAINS) answers for its operands: the first two of `count`, and
// whether any or all of them are nonzero.
bool condition_function_truth(int32_t function, const TagsetValue* first, size_t count, bool any, bool all);

class TagsetInterpreter {
 public:
  TagsetInterpreter(TagsetDocument& document, TagsetState& state, const TagsetCall& call);
  ~TagsetInterpreter();
  TagsetInterpreter(const TagsetInterpreter&) = delete;
  TagsetInterpreter& operator=(const TagsetInterpreter&) = delete;
  // Runs the event's start or finish list from level 0.
  Status run(bool finish);

 private:
  using Level = TagsetLevel;
  struct LoopVariable {
    std::string name;
    std::string value;
    Object* stream = nullptr;
  };

  // Walking (tagset_interpreter.cpp).
  Status walk();
  Status step(EventCommand* c);
  Status end_level();
  void flow_do(EventCommand* c);
  void flow_else(EventCommand* c);
  void flow_done(EventCommand* c);
  void go_to_branch(EventCommand* target);
  void leave_block(EventCommand* done);
  Status execute(EventCommand* c);
  Status trigger(EventCommand* c);
  // The phase a TRIGGER opens its target in from a level of `level_state`, -1 for none.
  static int32_t trigger_phase(const EventCommand* c, int32_t level_state);
  Status open_level(EventCommand* opener, int32_t phase);
  // Whether a level may open for the event `name`: within the levels' limit
  // (its message written once) and not blocked.
  bool may_open(std::string_view name);
  // The variables a level sets while it runs: the event that opened it, its phase.
  void set_level_variables(std::string_view trigger_name, int32_t phase);
  void block(std::string_view name, int32_t by);
  Status budget_spent(EventCommand* c);
  std::string command_text(EventCommand* c);

  // Conditions and host expressions (statement_conditions.cpp).
  bool condition(EventCommand* c);
  bool function_condition(const EventCondition& k);
  // The value of a host expression (a text result also in *text when
  // given); false when its names cannot all be resolved (reported, with the
  // statement). `prepared` keeps the statement's copy of the tree.
  bool evaluate(ExprNode* tree, ExprNode** prepared, EventCommand* c, ExprResult* result, std::string* text);
  bool trace_where();
  // The statement's condition as its function decides, over prepared operands.
  bool prepared_condition(const EventCommand* c, const PreparedCommand& p);

  // Prepared statements (statement_prepared.cpp).
  const PreparedList* prepared_list(const EventCommand* first);
  Status run_prepared(EventCommand* c, const PreparedCommand& p);
  TagsetValue prepared_value(const PreparedOperand& op);
  bool prepared_truth(const PreparedOperand& op);
  Status prepared_text(const PreparedOperand& op, std::string_view* text);
  Status prepared_output(const PreparedCommand& p, bool quoted);
  Status prepared_set(EventCommand* c, const PreparedCommand& p);
  Status prepared_unset(const PreparedCommand& p);
  Status prepared_eval(EventCommand* c, const PreparedCommand& p);
  // A prepared comparison's answer in *truth; false when a value is not a
  // plain number (or the evaluations are traced): the host evaluates it then.
  bool prepared_comparison(const PreparedExpression& e, bool* truth);
  bool expression_number(const PreparedExpression& e, int32_t side, double* number);
  Status expression_value(const PreparedExpression& e, int32_t side, TagsetValue* v);
  // A straight list run as a loop (phase 0 start, 1 finish; `opener` the
  // TRIGGER that opened it, null for the event's own list), and a TRIGGER of
  // straight lists from a level whose phase and opener are given.
  Status run_straight(const PreparedList& list, int32_t phase, EventCommand* opener);
  size_t straight_flow(const PreparedList& list, const PreparedCommand& p, size_t at);
  size_t straight_branch(const PreparedList& list, const PreparedCommand& p, size_t at);
  Status straight_trigger(EventCommand* c, const PreparedCommand& p, int32_t below_state, EventCommand* below_opener);

  // Output (statement_output.cpp).
  Status output(const EventArgument* first, bool quoted, bool skip_first = false);
  Status output_value(const EventArgument*& a, std::string_view* held, bool quoted);
  Status output_stream(Object* stream, std::string_view held, bool quoted, bool line_end);
  Status copy_own_text(Object* stream);
  Status write_pieces();
  Status make_room();
  void add_text(std::string_view text, int32_t flags);
  void add_line_end();
  Status number_text(double number, bool integer, std::string_view* text);
  Status value_text(const TagsetValue& v, std::string_view* text);
  std::string build_text(const EventArgument* first);
  // The text a host function's call gives (statement_functions.cpp).
  Status call_value(const EventArgument* call, const EventArgument** after, std::string* text);

  // Variables (statement_variables.cpp).
  Status set(EventCommand* c);
  Status set_memory(EventCommand* c, const EventArgument* target);
  Status set_stream(EventCommand* c, const EventArgument* target);
  Status store(const EventArgument* target, MemoryEntry value);
  Status unset(EventCommand* c);
  Status eval(EventCommand* c);
  Status iterate(EventCommand* c);
  Status next(EventCommand* c);
  Status loop_values(std::string_view name, const TagsetValue& value, Object* stream = nullptr);
  std::vector<LoopVariable> variables_of(int32_t set, const EventArgument* named);
  Status putvars(EventCommand* c);
  Status dovars(EventCommand* c);

  // Streams (statement_streams.cpp).
  Status open(EventCommand* c);
  Status close();
  Status putstream(EventCommand* c);
  Status delstream(EventCommand* c);
  Status switch_to(Object* stream);
  std::string stream_name(const EventArgument* a);

  TagsetDocument& doc_;
  TagsetState& state_;
  const TagsetCall& call_;
  VariableReferences refs_;
  RunBudget budget_;
  std::vector<Level> levels_;
  std::vector<PendingText> pieces_;
  std::array<char, 64> numbers_{};
  int32_t numbers_fill_ = 0;
  std::string loop_name_;
  std::string loop_value_;
  Object* loop_stream_ = nullptr;  // `_value_` of PUTVARS over streams
  EventCommand* current_ = nullptr;  // the statement running, for messages
  const PreparedCommand* current_prepared_ = nullptr;  // its prepared form, or null
  int32_t straight_depth_ = 0;  // straight lists running (levels not in levels_)
  bool put_failed_ = false;           // a failed write is reported once
  int8_t trace_where_ = -1;           // the debug option names tagset_where (-1: not read yet)
  Object* saved_stream_ = nullptr;    // SET $$s marked its save point (keep or not)
};
