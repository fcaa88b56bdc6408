// A document event's method signature, for the declarations of a document
// class's methods in the headers its files share and for their definitions:
//   YOL_METHOD(psodoc_vspace);          a declaration
//   YOL_METHOD(psodoc_vspace) { ... }   its body (unused parameters are the body's to mark)
#pragma once
#include <cstdint>

#include "host/classes/methods.h"

#define YOL_METHOD(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)
