// libFuzzer target for the style section of a template stream and the records
// it makes: `restore_yourself` of a style, then its values exported, copied
// and inherited (see fuzz/entries/stream_inputs.h for the input's layout; the
// valid seeds are styles the template compiler wrote). Run it over its seeds:
//   style_records_fuzz NEW_INPUTS_DIR fuzz/corpus/style_records
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/stream_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession session;
  restore_style_input(session.string_manager(), data, size);
  return 0;
}
