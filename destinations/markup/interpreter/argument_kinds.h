// How the interpreter reads the operands of a statement by their kind: which
// are literals written as they stand, which are values a literal before them
// waits for, and which count as operands of a condition's function. The
// statements' walk and their prepared form read them the same way.
#pragma once
#include <cstdint>

#include "yol/include/event_records.h"

inline bool argument_is_literal(int32_t kind) {
  return kind == evarg::quoted || kind == evarg::number || (kind >= evarg::operator_ && kind <= evarg::format);
}

// Operands a literal before them waits for.
inline bool argument_is_value(int32_t kind) {
  switch (kind) {
    case evarg::style_attribute:
    case evarg::event_variable:
    case evarg::dynamic:
    case evarg::at_name:
    case evarg::memory:
    case evarg::stream:
    case evarg::call:
    case evarg::indexed: return true;
    default: return false;
  }
}

inline bool argument_is_line_end(const EventArgument* a) { return a && a->kind == evarg::line_end; }

inline bool argument_counts_in_condition(int32_t kind) {
  return (kind >= evarg::quoted && kind <= evarg::memory) || kind == evarg::stream || kind == evarg::indexed;
}
