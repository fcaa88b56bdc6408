// libFuzzer target for the tagset reader: a tagset's "_def_" with its events
// and its "_strings_", stored and restored, its events resolved against it
// (see fuzz/entries/stream_inputs.h for the input's layout). QUVUSER is a
// temporary folder of its own. Run it over its seeds:
//   tagset_restore_fuzz NEW_INPUTS_DIR fuzz/corpus/tagset_restore
#include "destinations/markup/quvxml.h"
#include "fuzz/entries/fuzz_directory.h"
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/stream_inputs.h"
#include "yolm/quvyolm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("tagset_restore");
  static FuzzSession session = [] {
    (void)directory;
    host_register_module("quvxml", quvxml);
    host_register_module("quvyolm", quvyolm);
    return FuzzSession();
  }();
  restore_tagset_input(session.string_manager(), data, size);
  return 0;
}
