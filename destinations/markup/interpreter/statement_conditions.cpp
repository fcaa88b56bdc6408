// The condition of a statement: a value test, cmp( any( exists( contains( over
// the condition's arguments, or a host expression whose names are resolved
// through the document's references. An expression whose names cannot all be
// resolved is reported with its statement and counts as true.
#include <algorithm>

#include "destinations/markup/events/event_internal.h"
#include "destinations/markup/interpreter/argument_kinds.h"
#include "destinations/markup/interpreter/prepared_statements.h"
#include "destinations/markup/interpreter/tagset_interpreter.h"
#include "host/parsing/expressions.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "yol/include/event_template.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kUnresolved = 692;

// As comparing the two lower-cased, byte by byte with no copies.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.empty() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && lower_char(a[i]) != lower_char(b[i])) return false;
  return true;
}
}  // namespace

bool TagsetInterpreter::condition(EventCommand* c) {
  EventCondition& k = *c->condition;
  bool truth = true;
  const PreparedCommand* p = current_prepared_ && current_prepared_->command == c ? current_prepared_ : nullptr;
  if (p && p->condition) {
    truth = prepared_condition(c, *p);
  } else if (k.function == 0 && k.tree) {
    if (!p || !p->comparison || !prepared_comparison(p->expression, &truth)) {
      ExprResult result{};
      truth = !evaluate(k.tree, &k.prepared, c, &result, nullptr) || expr_true(result);
    }
  } else if (k.function != 0) {
    truth = function_condition(k);
  }
  if (k.negated) truth = !truth;
  if (truth && k.type == evcond::breakif) k.break_hit = 1;
  return truth;
}

bool TagsetInterpreter::function_condition(const EventCondition& k) {
  // Every operand is resolved in order; the functions read the first two
  // and whether any or all of them are nonzero.
  TagsetValue first[2];
  size_t count = 0;
  bool any = false, all = true;
  for (const EventArgument* a = k.first; a;) {
    if (!argument_counts_in_condition(a->kind)) {
      a = a->next;
      continue;
    }
    const TagsetValue v = refs_.simple_resolve(a);
    if (count < 2) first[count] = v;
    ++count;
    any = any || v.number != 0;
    all = all && v.number != 0;
    a = a->kind == evarg::indexed ? past_subscript(a) : a->next;
  }
  return condition_function_truth(k.function, first, count, any, all);
}

bool condition_function_truth(int32_t function, const TagsetValue* first, size_t count, bool any, bool all) {
  switch (function) {
    case 1: return count > 0 && static_cast<int64_t>(first[0].number) != 0;
    case evarg::cmp: return count >= 2 && same_ignoring_case(first[0].text, first[1].text);
    case evarg::any: return any;
    case evarg::exists: return all;
    case evarg::contains:
      return count >= 2 && !first[0].text.empty() && !first[1].text.empty() &&
             first[0].text.find(first[1].text) != std::string_view::npos;
    default: return true;
  }
}

bool TagsetInterpreter::evaluate(ExprNode* tree, ExprNode** prepared, EventCommand* c, ExprResult* result,
                                 std::string* text) {
  Pool* pool = call_.event->pool;
  if (state_.evaluations > kEvaluationsBeforeReset) {
    xowrinit(pool);
    state_.evaluations = 0;
  }
  // Untraced, the statement keeps the copy of its first evaluation that
  // resolved and evaluated cleanly, and resolves that again in place; traced,
  // each evaluation shows its own copy as it is made.
  const bool where = trace_where();
  if (where) {
    xpslog("Original: %d", state_.evaluations);
    xowrtrep(tree);
  }
  ExprNode* copy = where ? nullptr : *prepared;
  const bool kept = copy != nullptr;
  Status s = kept ? 0 : xowrcpyt(where || !tree || !tree->pool ? pool : tree->pool, tree, &copy);
  if (where && !failed(s)) {
    xpslog("Copy:");
    xowrtrep(copy);
  }
  ++state_.evaluations;
  if (!failed(s)) s = expr_resolve_again(copy, &VariableReferences::expression_resolver, &refs_);
  if (failed(s)) {
    const std::string statement = command_text(c);
    xpmlog(kMessages, kUnresolved, {std::string(call_.name), statement});
    xprrlog(0, s);
    if (!kept) xowrfret(copy);
    return false;
  }
  // A kept copy's nodes were checked when it was kept; new values change
  // none of what the check reads.
  if (!kept) s = xowrtran(copy);
  if (where) {
    xpslog("Event: %.*s", static_cast<int>(call_.name.size()), call_.name.data());
    const std::string statement = command_text(c);
    xpslog("Statement: %.*s", static_cast<int>(statement.size()), statement.data());
    xowrtrep(copy);
  }
  if (!failed(s)) s = xoweval(copy, nullptr, result);
  // A text result may point into the tree: copied before the tree goes or
  // is evaluated again.
  if (!failed(s) && text && result->type == exprres::text && result->text && result->length > 0)
    text->assign(result->text, static_cast<size_t>(result->length));
  if (!kept && !where && !failed(s)) *prepared = copy;
  else if (!kept) xowrfret(copy);
  if (failed(s)) {
    xprrlog(0, s);
    return false;
  }
  return true;
}
