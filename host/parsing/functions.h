// The host functions a tagset may call: the pure functions of the expression
// engine (abs, min, max, round, int, sqrt, log, exp, upcase, lowcase, trim,
// length, substr, index, compare), each with its argument counts, its flags
// and the kind of each parameter. Nothing else is offered: a tagset is code
// the user installs, and it must not reach the host's other services (the
// engine's `resolve`, which runs macro text, is not among them).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

struct Pool;

// Descriptor flags of a function.
namespace fnflag {
constexpr int32_t character_result = 0x2;
constexpr int32_t even_count = 0x20;   // an even number of arguments
constexpr int32_t odd_count = 0x40;    // an odd number of arguments
constexpr int32_t eval_only = 0x10000;  // only where an expression is evaluated into a variable
}  // namespace fnflag

// Parameter kinds, 3 bits a parameter in `parameter_types`, the first lowest.
namespace fnparm {
constexpr int32_t numeric = 1;
constexpr int32_t character = 2;
constexpr int32_t bits = 3;
}  // namespace fnparm

struct HostFunction {
  const char* name;         // lower case
  int16_t kind;             // the expression engine's node kind
  int16_t minimum;
  int16_t maximum;
  int32_t flags;
  int32_t parameter_types;  // the last parameter given stands for those after it
};

// The function of a name (any case), or null.
const HostFunction* host_function_named(std::string_view name);
// Whether parameter `index` (from 0) is numeric.
bool host_function_numeric(const HostFunction& f, int32_t index);

// An argument or a result: a number, or a text.
struct FunctionValue {
  bool numeric = false;
  double number = 0;
  std::string text;
};

// Calls the function with its arguments, each taken as its parameter asks: a
// text for a numeric parameter is read as a number (0 when it is none), a
// number for a character parameter is the empty text. The count must fit the
// function (st::bad_item otherwise). Work nodes come from `pool`.
Status host_function_call(Pool* pool, const HostFunction& f, const std::vector<FunctionValue>& arguments,
                          FunctionValue* result);
