// libFuzzer target for the template stream reader: `restore_yourself` of every
// template kind, styles among them (the first byte chooses the kind; see
// fuzz/entries/stream_inputs.h for the input's layout). Run it over its seeds:
//   template_streams_fuzz NEW_INPUTS_DIR fuzz/corpus/template_streams
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/stream_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession session;
  restore_template_input(session.string_manager(), data, size);
  return 0;
}
