// libFuzzer target for the reader of stored user formats (FORMAT.STREAM's
// members), replayed into a format control record. Run it over its seeds:
//   format_streams_fuzz NEW_INPUTS_DIR fuzz/corpus/format_streams
#include "fuzz/entries/stream_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_format_stream_input(data, size);
  return 0;
}
