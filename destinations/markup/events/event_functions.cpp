// The host functions a tagset's commands may call. None is offered to tagsets
// yet: every name gets its message and the argument keeps no function, so
// the command runs without it. (When functions are offered they will be pure
// ones only; a tagset must not reach the host's other services.)
#include <string>

#include "destinations/markup/events/event_internal.h"
#include "host/messages.h"

namespace {
constexpr size_t kLongestFunctionName = 32;
}  // namespace

void event_bind_function(Object* event, EventArgument* argument, int32_t) {
  argument->function = nullptr;
  std::string name = event_text(event, argument->text);
  if (name.size() > kLongestFunctionName) name.resize(kLongestFunctionName);
  xpmlog(evmsg::table, evmsg::no_function, {name});
}
