// Statements run in their prepared form: the same steps as the statements
// read as they run (statement_output.cpp, statement_variables.cpp,
// statement_conditions.cpp), over operands whose texts, numbers and names
// were read when the list was prepared.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "destinations/markup/document/variable_slots.h"
#include "destinations/markup/interpreter/prepared_statements.h"
#include "destinations/markup/interpreter/tagset_interpreter.h"
#include "host/parsing/expressions.h"
#include "yol/include/event_records.h"

const PreparedList* TagsetInterpreter::prepared_list(const EventCommand* first) {
  return state_.prepare ? state_.prepared.of(first, refs_) : nullptr;
}

// The text value_text makes of the operand's value; an event variable or a
// memory variable holding a text gives it as it lies.
Status TagsetInterpreter::prepared_text(const PreparedOperand& op, std::string_view* text) {
  if (op.kind == PreparedOperand::Kind::event_variable && call_.slots && op.number >= 0 &&
      op.number < kTagsetVariableCount) {
    const VariableSlot& slot = (*call_.slots)[op.number];
    if (slot.type == ty::text) {
      *text = slot.text;
      return 0;
    }
  } else if (op.kind == PreparedOperand::Kind::memory) {
    const MemoryValue* m = state_.memory.find_lower(op.text, op.memory, op.version);
    if (!m) {
      *text = {};
      return 0;
    }
    if (!m->collection && m->entry.type == tval::text) {
      *text = m->entry.text;
      return 0;
    }
  }
  return value_text(prepared_value(op), text);
}

// As simple_resolve reads the operand.
TagsetValue TagsetInterpreter::prepared_value(const PreparedOperand& op) {
  TagsetValue v;
  switch (op.kind) {
    case PreparedOperand::Kind::literal: return TagsetValue::of_text(op.text);
    case PreparedOperand::Kind::event_variable: v = refs_.event_variable(op.number); break;
    case PreparedOperand::Kind::style_slot: v = refs_.style_slot(op.number); break;
    case PreparedOperand::Kind::memory: {
      const MemoryValue* m = state_.memory.find_lower(op.text, op.memory, op.version);
      if (!m) return {};
      v = m->value();
      break;
    }
    case PreparedOperand::Kind::line_end: return {};
  }
  if (v.is_number() && expr_is_missing(v.number)) v.number = 0;
  return v;
}

// Whether the operand's value is nonzero as simple_resolve gives it (a
// text's number is its length, a character's 1), without making the value.
bool TagsetInterpreter::prepared_truth(const PreparedOperand& op) {
  if (op.kind == PreparedOperand::Kind::event_variable && call_.slots && op.number >= 0 &&
      op.number < kTagsetVariableCount) {
    const VariableSlot& slot = (*call_.slots)[op.number];
    if (slot.type == ty::text) return !slot.text.empty();
    if (slot.type == ty::i32) return slot.integer != 0;
    if (slot.type != ty::byte) return false;
  }
  return prepared_value(op).number != 0;
}

bool TagsetInterpreter::prepared_condition(const EventCommand* c, const PreparedCommand& p) {
  const int32_t function = c->condition->function;
  // EXISTS and ANY read only whether each operand is nonzero.
  if (function == evarg::exists || function == evarg::any) {
    bool any = false, all = true;
    for (const PreparedOperand& op : p.condition_operands) {
      const bool truth = prepared_truth(op);
      any = any || truth;
      all = all && truth;
    }
    return function == evarg::exists ? all : any;
  }
  TagsetValue first[2];
  size_t count = 0;
  bool any = false, all = true;
  for (const PreparedOperand& op : p.condition_operands) {
    const TagsetValue v = prepared_value(op);
    if (count < 2) first[count] = v;
    ++count;
    any = any || v.number != 0;
    all = all && v.number != 0;
  }
  return condition_function_truth(function, first, count, any, all);
}

Status TagsetInterpreter::run_prepared(EventCommand* c, const PreparedCommand& p) {
  switch (p.body) {
    case PreparedBody::put: {
      const Status s = prepared_output(p, c->type == evcmd::putq);
      if (!failed(s) && c->type == evcmd::putl) add_line_end();
      return s;
    }
    case PreparedBody::set_literal: return prepared_set(c, p);
    case PreparedBody::unset_memory: return prepared_unset(p);
    case PreparedBody::eval_variable: return prepared_eval(c, p);
    case PreparedBody::trigger:  // run by the list, which knows its level
    case PreparedBody::none: break;
  }
  return 0;
}

Status TagsetInterpreter::prepared_output(const PreparedCommand& p, bool quoted) {
  if (Status s = make_room(); failed(s)) return s;
  const int32_t quote = quoted ? wflag::quoted : 0;
  std::string_view held;
  for (const PreparedOperand& op : p.operands) {
    if (Status s = make_room(); failed(s)) return s;
    if (op.kind == PreparedOperand::Kind::line_end) {
      add_line_end();
    } else if (op.kind == PreparedOperand::Kind::literal) {
      if (op.held) {
        held = op.text;
        continue;
      }
      if (!op.text.empty()) {
        if (state_.started && state_.indent > 0) pieces_.push_back({nullptr, state_.indent, wflag::blanks});
        add_text(op.text, quote | (op.line_end ? wflag::line_end : 0));
        state_.started = op.line_end ? 1 : 0;
      } else if (op.line_end) {
        add_line_end();
      }
    } else {
      std::string_view text;
      if (Status s = prepared_text(op, &text); failed(s)) return s;
      if (!text.empty()) {
        if (state_.started && state_.indent > 0) pieces_.push_back({nullptr, state_.indent, wflag::blanks});
        if (!held.empty()) add_text(held, quote);
        add_text(text, quote | (op.line_end ? wflag::line_end : 0));
        state_.started = op.line_end ? 1 : 0;
      }
    }
    held = {};
  }
  return 0;
}

// As set_memory with one quoted text: the same text kept as it is.
Status TagsetInterpreter::prepared_set(EventCommand* c, const PreparedCommand& p) {
  const PreparedOperand& target = p.operands.front();
  const std::string_view text = p.literal;
  const MemoryValue* held = text.empty() ? nullptr : state_.memory.find_lower(target.text, target.memory, target.version);
  const bool same = held && !held->collection && held->entry.type == tval::text && held->entry.text == text;
  if (!same)
    if (Status s = write_pieces(); failed(s)) return s;
  if (text.empty()) return 0;
  if (!budget_.bytes(static_cast<int64_t>(text.size()))) return budget_spent(c);
  if (!same) state_.memory.set_lower(target.text, target.memory, target.version, {tval::text, 0, std::string(text)});
  return 0;
}

Status TagsetInterpreter::prepared_unset(const PreparedCommand& p) {
  if (Status s = write_pieces(); failed(s)) return s;
  for (const PreparedOperand& op : p.operands) state_.memory.remove_lower(op.text);
  return 0;
}

// As go_to_branch: a branch with a condition is where the walk goes on,
// one without is passed; no branch, the next statement.
size_t TagsetInterpreter::straight_branch(const PreparedList& list, const PreparedCommand& p, size_t at) {
  if (p.jump < 0) return at + 1;
  const auto target = static_cast<size_t>(p.jump);
  return list.commands()[target].command->condition ? target : target + 1;
}

// As flow_do and flow_else for a block that is no loop: where the walk goes on.
size_t TagsetInterpreter::straight_flow(const PreparedList& list, const PreparedCommand& p, size_t at) {
  auto* c = const_cast<EventCommand*>(p.command);
  if (c->type == evcmd::else_ && (!c->condition || (c->back && c->back->taken)))
    return p.block_end >= 0 ? static_cast<size_t>(p.block_end) + 1 : at + 1;
  if (c->type == evcmd::done || !c->condition || condition(c)) {
    if (c->type != evcmd::done) c->taken = 1;
    return at + 1;
  }
  c->taken = 0;
  return straight_branch(list, p, at);
}

Status TagsetInterpreter::run_straight(const PreparedList& list, int32_t phase, EventCommand* opener) {
  const std::vector<PreparedCommand>& commands = list.commands();
  for (size_t at = 0; at < commands.size();) {
    const PreparedCommand& p = commands[at];
    auto* c = const_cast<EventCommand*>(p.command);
    if (!budget_.statement()) return budget_spent(c);
    current_ = c;
    current_prepared_ = &p;
    if (c->type == evcmd::do_ || c->type == evcmd::else_ || c->type == evcmd::done) {
      at = straight_flow(list, p, at);
      continue;
    }
    ++at;
    if (c->condition && !condition(c)) continue;
    Status s = 0;
    if (p.body == PreparedBody::trigger) s = straight_trigger(c, p, phase, opener);
    else if (p.body == PreparedBody::none) s = execute(c);
    else s = run_prepared(c, p);
    if (failed(s)) return s;
  }
  return 0;
}

// As open_level, the walk of the level and end_level, with no level kept:
// the target's list runs inside the caller's.
Status TagsetInterpreter::straight_trigger(EventCommand* c, const PreparedCommand& p, int32_t below_state,
                                           EventCommand* below_opener) {
  if (!c->target) return 0;
  const int32_t phase = trigger_phase(c, below_state);
  if (phase < 0) return 0;
  // A name that could not be read when the list was prepared is read now.
  const std::string_view name = p.name.empty() ? refs_.text_of(c->name) : std::string_view(p.name);
  if (!may_open(name)) return 0;
  const bool finish = phase == 1 && c->finish_target_count > 0;
  const PreparedList* list = finish ? p.finish_list : p.start_list;
  if (!list) return 0;
  ++budget_.levels();
  ++straight_depth_;
  set_level_variables(name, phase);
  const Status s = run_straight(*list, phase, c);
  --straight_depth_;
  --budget_.levels();
  if (levels_.size() + static_cast<size_t>(straight_depth_) > 1)
    set_level_variables(refs_.text_of(below_opener->name), below_state);
  return s;
}

namespace {
// A text the host's expressions read as a number with no doubt: an optional
// minus sign, digits and at most one decimal point (no blanks, no exponent,
// no missing value), read as they read it.
bool plain_number(std::string_view text, double* number) {
  constexpr size_t kLongest = 24;
  if (text.empty() || text.size() > kLongest) return false;
  bool digit = false, point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') digit = true;
    else if (ch == '.' && !point) point = true;
    else if (!(ch == '-' && i == 0)) return false;
  }
  if (!digit) return false;
  // Whole numbers of up to 15 digits are read exactly by hand (the common
  // case: a measure, a flag), anything else as the expressions read it.
  constexpr size_t kExactDigits = 15;
  const bool negative = text[0] == '-';
  if (!point && text.size() - (negative ? 1 : 0) <= kExactDigits) {
    int64_t whole = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) whole = whole * 10 + (text[i] - '0');
    *number = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    return true;
  }
  char copy[kLongest + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  *number = std::strtod(copy, nullptr);
  return std::isfinite(*number);
}

// As the evaluator's value of a number node.
double number_value(double n) { return std::isfinite(n) || expr_is_missing(n) ? n : expr_missing(); }
}  // namespace

// As resolve_variable_string gives the reference's value: an absent memory
// variable, event variable or style attribute is an empty text, a character a text.
Status TagsetInterpreter::expression_value(const PreparedExpression& e, int32_t side, TagsetValue* v) {
  if (!e.operand[side]) return refs_.resolve_variable_string(e.reference[side], v);
  const PreparedOperand& op = e.variable[side];
  if (op.kind == PreparedOperand::Kind::memory) {
    const MemoryValue* m = state_.memory.find_lower(op.text, op.memory, op.version);
    *v = m ? m->value() : TagsetValue::of_text({});
  } else {
    *v = op.kind == PreparedOperand::Kind::event_variable ? refs_.event_variable(op.number) : refs_.style_slot(op.number);
    if (v->type == tval::none) *v = TagsetValue::of_text({});
  }
  if (v->type == tval::character) v->type = tval::text;
  return 0;
}

bool TagsetInterpreter::expression_number(const PreparedExpression& e, int32_t side, double* number) {
  const std::string& reference = e.reference[side];
  if (reference.empty()) {
    *number = e.number[side];
  } else {
    TagsetValue v;
    if (failed(expression_value(e, side, &v))) return false;
    if (v.type == tval::text) return plain_number(v.text, number);
    if (!v.is_number()) return false;
    *number = v.number;
  }
  return std::isfinite(*number) && !expr_is_missing(*number);
}

bool TagsetInterpreter::prepared_comparison(const PreparedExpression& e, bool* truth) {
  if (trace_where()) return false;
  double a = 0, b = 0;
  if (!expression_number(e, 0, &a) || !expression_number(e, 1, &b)) return false;
  switch (e.op) {
    case exprkind::op_eq: *truth = a == b; return true;
    case exprkind::op_ne: *truth = a != b; return true;
    case exprkind::op_lt: *truth = a < b; return true;
    case exprkind::op_gt: *truth = a > b; return true;
    case exprkind::op_le: *truth = a <= b; return true;
    case exprkind::op_ge: *truth = a >= b; return true;
    default: return false;
  }
}

// As eval over a tree of one variable: its text (cut as the expression cuts
// texts) or its number becomes the memory variable's value.
Status TagsetInterpreter::prepared_eval(EventCommand* c, const PreparedCommand& p) {
  if (trace_where()) return eval(c);
  TagsetValue v;
  if (failed(expression_value(p.expression, 0, &v)) || (v.type != tval::text && !v.is_number())) return eval(c);
  if (Status s = write_pieces(); failed(s)) return s;
  MemoryEntry entry;
  if (v.type == tval::text) {
    const std::string_view text = v.text.substr(0, static_cast<size_t>(kExprTextMax));
    if (!budget_.bytes(static_cast<int64_t>(text.size()))) return budget_spent(c);
    entry = {tval::text, 0, std::string(text)};
  } else {
    entry = {tval::number, number_value(v.number), {}};
  }
  const PreparedOperand& target = p.operands.front();
  state_.memory.set_lower(target.text, target.memory, target.version, std::move(entry));
  return 0;
}
