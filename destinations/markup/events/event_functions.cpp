// The host functions a tagset's commands may call: only the host's pure
// functions are offered (host/parsing/functions.h). Any other name gets its message
// and the argument keeps no function, so the command runs without it; so
// does a call whose argument count the function does not take.
#include <string>

#include "destinations/markup/events/event_internal.h"
#include "host/parsing/functions.h"
#include "host/core/messages.h"
#include "host/core/pools.h"

namespace {
constexpr size_t kLongestFunctionName = 32;

// The message a call of the function with `count` arguments gets, or 0.
int32_t count_message(const HostFunction& f, int32_t count, int32_t command_type, std::string* detail) {
  if ((f.flags & fnflag::eval_only) && command_type != evcmd::eval) return evmsg::eval_only;
  if (count < f.minimum) {
    *detail = std::to_string(f.minimum);
    return evmsg::too_few_arguments;
  }
  if (f.maximum >= f.minimum && count > f.maximum) {
    *detail = std::to_string(f.maximum);
    return evmsg::too_many_arguments;
  }
  if ((f.flags & fnflag::even_count) && count % 2 != 0) return evmsg::even_count_wanted;
  if ((f.flags & fnflag::odd_count) && (count % 2 == 0 || (f.flags & fnflag::even_count))) return evmsg::odd_count_wanted;
  return 0;
}
}  // namespace

void event_bind_function(Object* event, EventArgument* argument, int32_t command_type) {
  argument->function = nullptr;
  std::string name = event_text(event, argument->text);
  if (name.size() > kLongestFunctionName) name.resize(kLongestFunctionName);
  const HostFunction* f = host_function_named(name);
  if (!f) {
    xpmlog(evmsg::table, evmsg::no_function, {name});
    return;
  }
  std::string detail;
  if (const int32_t message = count_message(*f, argument->value, command_type, &detail)) {
    xpmlog(evmsg::table, message, {name, detail});
    return;
  }
  auto* call = static_cast<FunctionCall*>(pool_alloc(event->pool, sizeof(FunctionCall)));
  // Without room the call is left unbound, as an unknown one is: it yields nothing.
  if (!call) return;
  *call = {argument->value, const_cast<HostFunction*>(f), f->minimum, f->maximum, f->flags, f->parameter_types};
  argument->function = call;
}
