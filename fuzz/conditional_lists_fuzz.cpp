// libFuzzer target for the conditional-list stream reader (see
// fuzz/entries/stream_inputs.h for the input's layout). Run it over its seeds:
//   conditional_lists_fuzz NEW_INPUTS_DIR fuzz/corpus/conditional_lists
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/stream_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession session;
  read_conditional_list_input(session.context(), session.string_manager(), data, size);
  return 0;
}
