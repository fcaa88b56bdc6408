// The stored-object side of YOL.DATA shared by its persistence
// (data_persist.cpp) and its sources (data_sources.cpp), and their methods.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/status.h"

namespace datastatus {
constexpr Status no_source = st::make(0x8000802Au);  // start_source or replay with nothing bound
}  // namespace datastatus

// The value slots of a restored object: one slot per stored column, of the
// column's value width, that the table helper reads each stored row into.
struct ValueSlots {
  int32_t count;
  void** slots;
};

Status data_persist_yourself(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_restore_yourself(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_replay(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_dump(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_print_scalars(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_override_scalars(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_data_source(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status data_start_source(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// 421: the open handle of the data set the object reads (0 when it reads none).
Status data_source_dataset(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
