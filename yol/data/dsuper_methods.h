// The persistence methods of YOL.DSUPER (dsuper_persist.cpp), bound by its
// set-up in dsuper.cpp.
#pragma once
#include "host/classes/classes.h"
#include "host/stores/itemstore.h"

// 326: [0] persistence key, [1] item store (type 17), [2] string manager,
// [3] out: the member number (int32; 0 when nothing was written).
Status dsuper_persist(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// A data object made for an item store (312) keeps its description at its end
// in a new numbered copy of the store's own directory "_meta_".
Status dsuper_keep_in(Object* self, IsHandle store);
// 163: [0] item store, [1] member number, [2] string manager.
Status dsuper_restore(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// 183: [0] "_metadata_" member, [1] string table, [2] the member copy's directory, [3] key.
Status dsuper_persist_yourself(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
// 184: [0] reading cursor over "_metadata_", [1] string table, [2] item store.
Status dsuper_restore_yourself(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);

// The path of the numbered member copies, from a store's root (whichever
// directory of the store the object's item handle names: a restored data
// object reads its rows from its output's directory).
inline constexpr char kDataMetaPath[] = "\\_sys_\\_data_\\_meta_";
