// libFuzzer target for data-object persistence: `restore_yourself` of a
// YOL.DATA object over a stored "_metadata_" stream and its string table (see
// fuzz/entries/stream_inputs.h for the input's layout; the valid seed is what
// persist writes, held by a test of the data object).
//   data_objects_fuzz NEW_INPUTS_DIR fuzz/corpus/data_objects
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/stream_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession session;
  restore_data_object_input(session.string_manager(), data, size);
  return 0;
}
