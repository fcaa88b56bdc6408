/*
 * Turns an item type code into a fixed label, a string literal the caller must not free.
 */
#include "host/core/type_names.h"

#include "host/core/attribute.h"

const char* wobprms(int32_t type) {
  switch (type) {
    case ty::byte: return "BYTE";
    case ty::i16: return "INT16";
    case ty::i32: return "INT32";
    case ty::i64: return "INT64";
    case ty::dbl: return "DOUBLE";
    case ty::v64: return "VALUE64";
    case ty::object: return "OBJECT";
    case ty::flag: return "BOOL";
    case ty::pointer: return "POINTER";
    case ty::text: return "TEXT";
    case ty::list: return "LIST";
    // The label differs from the constant's name here; ty::text is the one shown as TEXT.
    case ty::handle: return "STRING";
    default: return "UNKNOWN";
  }
}
