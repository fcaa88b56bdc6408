// The names of item types in messages.
#pragma once
#include <cstdint>
#include <string>

#include "host/core/attribute.h"

namespace ty {
// The name of an item type ("TYPE n" for a type without one).
inline std::string name(uint16_t type) {
  switch (type) {
    case byte: return "BYTE";
    case i16: return "INT16";
    case i32: return "INT32";
    case i64: return "INT64";
    case dbl: return "DOUBLE";
    case object: return "OBJECT";
    case flag: return "BOOL";
    case pointer: return "POINTER";
    case text: return "TEXT";
    case list: return "LIST";
    case handle: return "STRING";
    default: return "TYPE " + std::to_string(type);
  }
}
}  // namespace ty
