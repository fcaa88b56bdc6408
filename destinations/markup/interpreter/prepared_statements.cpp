#include "destinations/markup/interpreter/prepared_statements.h"

#include <optional>

#include "destinations/markup/interpreter/argument_kinds.h"
#include "destinations/markup/interpreter/handle_texts.h"
#include "destinations/markup/interpreter/variable_references.h"
#include "destinations/markup/document/variable_slots.h"
#include "host/core/letter_case.h"
#include "host/parsing/expressions.h"
#include "yol/include/event_records.h"
#include "yol/include/event_template.h"

namespace {
// A value operand the prepared form reads itself: an event variable (not
// `_value_`, which may stand for a stream), a style attribute, a memory
// variable. Anything else leaves the statement to the interpreter.
std::optional<PreparedOperand> value_operand(const EventArgument* a, const VariableReferences& refs) {
  PreparedOperand op;
  switch (a->kind) {
    case evarg::event_variable:
      if (a->value == tv::_value_) return std::nullopt;
      op.kind = PreparedOperand::Kind::event_variable;
      op.number = a->value;
      return op;
    case evarg::style_attribute:
      op.kind = PreparedOperand::Kind::style_slot;
      op.number = a->value;
      return op;
    case evarg::memory: {
      const std::string_view name = refs.text_of(a);
      // A name that cannot be read now is read at every run by the interpreter.
      if (name.empty()) return std::nullopt;
      op.kind = PreparedOperand::Kind::memory;
      op.text = lower_case(name);
      return op;
    }
    default: return std::nullopt;
  }
}

// A condition's operands as its function reads them, in order.
bool prepare_condition(const EventCommand* c, const VariableReferences& refs, PreparedCommand& p) {
  const EventCondition* k = c->condition;
  if (!k || k->function == 0) return false;
  for (const EventArgument* a = k->first; a; a = a->next) {
    if (!argument_counts_in_condition(a->kind)) continue;
    if (a->kind == evarg::quoted) {
      PreparedOperand op;
      op.text = refs.text_of(a);
      p.condition_operands.push_back(std::move(op));
      continue;
    }
    std::optional<PreparedOperand> op = value_operand(a, refs);
    if (!op) {
      p.condition_operands.clear();
      return false;
    }
    p.condition_operands.push_back(std::move(*op));
  }
  return true;
}

// A PUT's operands as its walk meets them: a literal before a value is held
// for it, a line end after a literal or a value folds into its piece.
bool prepare_put(const EventCommand* c, const VariableReferences& refs, PreparedCommand& p) {
  for (const EventArgument* a = c->first; a;) {
    if (a->kind == evarg::line_end) {
      PreparedOperand op;
      op.kind = PreparedOperand::Kind::line_end;
      p.operands.push_back(std::move(op));
      a = a->next;
    } else if (argument_is_literal(a->kind)) {
      PreparedOperand op;
      op.text = refs.text_of(a);
      op.held = argument_is_value(a->next ? a->next->kind : -1);
      op.line_end = !op.held && argument_is_line_end(a->next);
      a = op.line_end ? a->next->next : a->next;
      p.operands.push_back(std::move(op));
    } else if (argument_is_value(a->kind) || a->kind == evarg::name || a->kind == evarg::nmvar) {
      std::optional<PreparedOperand> op = value_operand(a, refs);
      if (!op) return false;
      op->line_end = argument_is_line_end(a->next);
      a = op->line_end ? a->next->next : a->next;
      p.operands.push_back(std::move(*op));
    } else {
      a = a->next;
    }
  }
  return true;
}

// A reference the expression's resolver always gives a text or a number:
// an event variable, a style attribute, a memory or a dynamic variable.
bool plain_reference(const ExprNode* node) {
  if (!node || node->kind != exprkind::name || node->name_length < 3) return false;
  const char kind = node->name[0];
  return node->name[1] == '_' && (kind == 'd' || kind == 'e' || kind == 'm' || kind == 's');
}

// A reference read as an operand: m_x a memory variable (its lower-case
// name), e_N an event variable, s_N a style attribute.
void reference_operand(PreparedExpression& e, int32_t side) {
  const std::string& reference = e.reference[side];
  PreparedOperand& op = e.variable[side];
  const std::string_view name = std::string_view(reference).substr(2);
  int32_t number = 0;
  if (reference[0] == 'm') {
    op.kind = PreparedOperand::Kind::memory;
    op.text = lower_case(name);
  } else if ((reference[0] == 'e' || reference[0] == 's') && reference_number(name, &number)) {
    op.kind = reference[0] == 'e' ? PreparedOperand::Kind::event_variable : PreparedOperand::Kind::style_slot;
    op.number = number;
  } else {
    return;
  }
  e.operand[side] = true;
}

bool expression_side(const ExprNode* node, PreparedExpression& e, int32_t side) {
  if (node && node->kind == exprkind::number) {
    e.number[side] = node->number;
    return true;
  }
  if (!plain_reference(node)) return false;
  e.reference[side].assign(node->name, static_cast<size_t>(node->name_length));
  reference_operand(e, side);
  return true;
}

// A comparison of two sides, one of them a number: the evaluator then
// compares numbers, never two texts.
bool prepare_comparison(const ExprNode* tree, PreparedExpression& e) {
  if (!tree || tree->kind < exprkind::op_eq || tree->kind > exprkind::op_ge || tree->count != 2) return false;
  const ExprNode* left = xowgetf(tree, 0);
  const ExprNode* right = xowgetf(tree, 1);
  if (!expression_side(left, e, 0) || !expression_side(right, e, 1)) return false;
  if (!e.reference[0].empty() && !e.reference[1].empty()) return false;
  e.op = tree->kind;
  return true;
}

// EVAL of a memory variable to one variable's value.
bool prepare_eval(const EventCommand* c, const VariableReferences& refs, PreparedCommand& p) {
  const EventArgument* target = c->first;
  if (!target || target->kind != evarg::memory || !plain_reference(c->expression)) return false;
  std::optional<PreparedOperand> op = value_operand(target, refs);
  if (!op) return false;
  p.operands.push_back(std::move(*op));
  p.expression.reference[0].assign(c->expression->name, static_cast<size_t>(c->expression->name_length));
  reference_operand(p.expression, 0);
  return true;
}

bool prepare_set(const EventCommand* c, const VariableReferences& refs, PreparedCommand& p) {
  const EventArgument* target = c->first;
  if (!target || target->kind != evarg::memory) return false;
  const EventArgument* value = target->next;
  if (!value || value->kind != evarg::quoted || value->next) return false;
  std::optional<PreparedOperand> op = value_operand(target, refs);
  if (!op) return false;
  p.operands.push_back(std::move(*op));
  p.literal = refs.text_of(value);
  return true;
}

bool prepare_unset(const EventCommand* c, const VariableReferences& refs, PreparedCommand& p) {
  for (const EventArgument* a = c->first; a; a = a->next) {
    if (a->kind != evarg::memory) return false;
    std::optional<PreparedOperand> op = value_operand(a, refs);
    if (!op) return false;
    p.operands.push_back(std::move(*op));
  }
  return true;
}

// A statement that neither moves the walk nor opens a level (a TRIGGER may
// still, when its target's lists are straight).
bool runs_in_order(const EventCommand* c) {
  if (c->condition && c->condition->type == evcond::breakif) return false;
  switch (c->type) {
    case evcmd::do_:
    case evcmd::else_:
    case evcmd::done:
    case evcmd::stop:
    case evcmd::continue_:
    case evcmd::break_:
    case evcmd::dovars:
    case evcmd::trigger: return false;
    default: return true;
  }
}

PreparedBody prepare_body(const EventCommand* c, const VariableReferences& refs, PreparedCommand& p) {
  bool prepared = false;
  PreparedBody body = PreparedBody::none;
  switch (c->type) {
    case evcmd::put:
    case evcmd::putq:
    case evcmd::putl:
      prepared = prepare_put(c, refs, p);
      body = PreparedBody::put;
      break;
    case evcmd::set:
      prepared = prepare_set(c, refs, p);
      body = PreparedBody::set_literal;
      break;
    case evcmd::unset:
      prepared = prepare_unset(c, refs, p);
      body = PreparedBody::unset_memory;
      break;
    case evcmd::eval:
      prepared = prepare_eval(c, refs, p);
      body = PreparedBody::eval_variable;
      break;
    default: break;
  }
  if (prepared) return body;
  p.operands.clear();
  p.literal.clear();
  p.expression = {};
  return PreparedBody::none;
}
}  // namespace

int32_t PreparedList::index_of(const EventCommand* c) const {
  for (size_t i = 0; i < commands_.size(); ++i)
    if (commands_[i].command == c) return static_cast<int32_t>(i);
  return -1;
}

// A DO, ELSE or DONE of a block that is no WHILE loop, whose jumps stay in
// the list: where its jump goes, and for an ELSE its block's DONE.
bool PreparedList::resolve_block(PreparedCommand& p) {
  const EventCommand* c = p.command;
  const bool loop = c->condition && c->condition->type == evcond::while_;
  if (loop || (c->jump && c->jump->condition && c->jump->condition->type == evcond::while_)) return false;
  if (c->type == evcmd::done) return true;
  if (c->jump && (p.jump = index_of(c->jump)) < 0) return false;
  if (c->type != evcmd::else_) return true;
  if (c->back && c->back->condition && c->back->condition->type == evcond::while_) return false;
  const EventCommand* done = c->jump;
  while (done && done->type != evcmd::done) done = done->jump;
  return !done || (p.block_end = index_of(done)) >= 0;
}

void PreparedList::done() {
  bool straight = true;
  for (PreparedCommand& p : commands_) {
    const int32_t type = p.command->type;
    if (type == evcmd::do_ || type == evcmd::else_ || type == evcmd::done) p.straight = resolve_block(p);
    straight = straight && p.straight;
  }
  straight_ = straight;
}

PreparedCommand prepare_command(const EventCommand* c, const VariableReferences& refs) {
  PreparedCommand p;
  p.command = c;
  p.condition = prepare_condition(c, refs, p);
  p.body = prepare_body(c, refs, p);
  if (c->condition && !p.condition && c->condition->function == 0 && c->type != evcmd::eval)
    p.comparison = prepare_comparison(c->condition->tree, p.expression);
  p.straight = runs_in_order(c);
  return p;
}

// A TRIGGER runs its target's lists inside a straight list when they are
// straight, on this file, with no style environment of their own.
PreparedCommand PreparedLists::prepare(const EventCommand* c, const VariableReferences& refs) {
  PreparedCommand p = prepare_command(c, refs);
  if (c->type != evcmd::trigger) return p;
  const bool this_file = c->target_file == 0 || c->target_file == evfile::fallback;
  if (!c->target || !this_file || c->target_style) return p;
  p.name = refs.text_of(c->name);
  p.start_list = of(c->start_target, refs);
  p.finish_list = of(c->finish_target, refs);
  const bool start_ok = !c->start_target || p.start_list->straight();
  const bool finish_ok = !c->finish_target || p.finish_list->straight();
  const bool plain_condition = !c->condition || c->condition->type != evcond::breakif;
  if (start_ok && finish_ok && plain_condition) {
    p.body = PreparedBody::trigger;
    p.straight = true;
  }
  return p;
}

const PreparedList* PreparedLists::of(const EventCommand* first, const VariableReferences& refs) {
  if (!first) return nullptr;
  const uint64_t now = handle_texts_generation();
  if (generation_ != now) {
    for (auto& [list_first, list] : lists_) retired_.push_back(std::move(list));
    lists_.clear();
    generation_ = now;
  }
  auto it = lists_.find(first);
  if (it != lists_.end()) return it->second.get();
  // Entered before its statements are prepared: a trigger of the list
  // itself finds it not yet done, so not straight.
  PreparedList* list = lists_.emplace(first, std::make_unique<PreparedList>()).first->second.get();
  for (const EventCommand* c = first; c; c = c->next) list->add(prepare(c, refs));
  list->done();
  return list;
}
