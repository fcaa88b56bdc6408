// libFuzzer target for the tagset interpreter: a tagset's events in their
// stored form (the layout of fuzz/entries/stream_inputs.h), restored and run
// by a markup document over a memory stream through a fixed sequence of
// event calls within a small run budget (fuzz/entries/tagset_inputs.h).
// Every call must return and the environment flags end where they began.
// Run it over its seeds:
//   tagset_interpreter_fuzz NEW_INPUTS_DIR fuzz/corpus/tagset_interpreter
#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/quvxml.h"
#include "fuzz/entries/fuzz_directory.h"
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/tagset_inputs.h"
#include "yolm/quvyolm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("tagset_interpreter");
  static FuzzSession session = [] {
    (void)directory;
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvxml", quvxml);
    host_register_module("quvyolm", quvyolm);
    return FuzzSession();
  }();
  int32_t unbalanced = 0;
  run_tagset_input(session.string_manager(), data, size, &unbalanced);
  if (unbalanced != 0) __builtin_trap();
  return 0;
}
