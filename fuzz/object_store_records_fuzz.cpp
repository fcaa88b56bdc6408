// libFuzzer target for what the node browser (YOL.OBJECTSTORE) reads from an
// item store: labels, "_type_" members, information blocks, links, sizes and
// the stored objects it recreates (see fuzz/entries/node_inputs.h for the
// input's layout). Run it over its seeds:
//   object_store_records_fuzz NEW_INPUTS_DIR fuzz/corpus/object_store_records
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/node_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession session;
  browse_node_input(data, size);
  return 0;
}
