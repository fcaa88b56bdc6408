// Persistence and replay of YOL.OUTPUT (output_persist.cpp), bound by the
// class table in output_object.cpp.
#pragma once
#include "host/classes/classes.h"

// 183: [0] the stream, [1] the string table that receives the strings.
Status output_persist_yourself(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// 184: [0] the reading cursor, [1] the string table, [2] the document's item
// store, [3] an object for the template's restore, [4] the data object's copy
// number, [5] an int32 for the template's restore; then optional 138 and 296.
Status output_restore_yourself(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// 513: the template object's replay, then the data object's replay and start_source.
Status output_replay(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
