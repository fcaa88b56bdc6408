// An output object as the document stores it: TDOC.OUTPUT persists an empty
// form of itself; its dependents (the views) hear of its end through
// `deleting`, as they do from a real output object.
#pragma once
#include "hostcm/tagged_cursor.h"
#include "host/stores/itemstore.h"
#include "support/class_builder.h"
#include "yol/include/string_tables.h"
#include "yol/include/yol_object.h"

namespace document_test {

inline Status output_persist(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  return xyswrit(stream_of(items[0]), "i", int32_t{0});
}

inline void add_output_class() {
  testing_support::add_test_class({"TDOC", "OUTPUT", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                                   {{sel::persist_yourself, output_persist}},
                                   {}});
}

}  // namespace document_test
