// A host function called among a command's operands: the operands up to the
// call's end fill its arguments, one between each pair of commas, a nested
// call giving its own result. A function the event could not bind, or a call
// that fails, yields nothing (the failure is logged).
#include <cstdio>

#include "destinations/markup/interpreter/tagset_interpreter.h"
#include "host/parsing/functions.h"
#include "host/core/log.h"
#include "yol/include/event_template.h"

namespace {
FunctionValue argument_of(const TagsetValue& v) {
  FunctionValue out;
  if (v.is_number()) {
    out.numeric = true;
    out.number = v.number;
  } else if (v.type == tval::text || v.type == tval::character) {
    out.text.assign(v.text);
  }
  return out;
}
}  // namespace

// Calls the function `call` opens; *after is the operand after its end.
Status TagsetInterpreter::call_value(const EventArgument* call, const EventArgument** after, std::string* text) {
  text->clear();
  std::vector<FunctionValue> arguments;
  bool pending = false;  // an argument has begun since the last comma
  const EventArgument* a = call->next;
  while (a && a->kind != evarg::call_end) {
    if (a->kind == evarg::comma) {
      if (!pending) arguments.emplace_back();
      pending = false;
      a = a->next;
      continue;
    }
    if (a->kind == evarg::call) {
      std::string inner;
      if (Status s = call_value(a, &a, &inner); failed(s)) return s;
      arguments.push_back({false, 0, std::move(inner)});
      pending = true;
      continue;
    }
    if (a->kind == evarg::open_paren || a->kind == evarg::close_paren || a->kind == evarg::operator_) {
      a = a->next;
      continue;
    }
    if (pending) arguments.pop_back();  // two operands in one argument: the last counts
    arguments.push_back(argument_of(refs_.simple_resolve(a)));
    pending = true;
    a = a->kind == evarg::indexed ? past_subscript(a) : a->next;
  }
  *after = a ? a->next : nullptr;
  if (!call->function || !call->function->entry) return 0;
  if (!pending && !arguments.empty()) arguments.emplace_back();  // a comma last: an empty argument
  const auto& f = *static_cast<const HostFunction*>(call->function->entry);
  FunctionValue result;
  const Status s = host_function_call(call_.event->pool, f, arguments, &result);
  if (failed(s)) {
    xprrlog(0, s);
    return 0;
  }
  if (!result.numeric) {
    *text = std::move(result.text);
    return 0;
  }
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%g", result.number);
  text->assign(buffer);
  return 0;
}
