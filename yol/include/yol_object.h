// The data every object derived from YOL.YOL begins with, and the helpers its
// methods share: the trace test and the binding of methods in a set-up.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "host/classes/methods.h"
#include "host/classes/classes.h"

struct SessionControlBlock;

struct YolData {
  uint32_t* trace;    // the session trace mask (the block's first field)
  uint32_t* options;  // the session option flags
  SessionControlBlock* session;
};
static_assert(sizeof(YolData) == 24);

inline bool yol_tracing(Object* self, const ClassRecord* context) {
  const auto* d = data_of<YolData>(self, context);
  return d->trace && (*d->trace & 1u);
}
