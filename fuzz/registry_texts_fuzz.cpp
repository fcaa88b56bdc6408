// libFuzzer target for the registry's text loader: the input is the text of
// registry entries (see fuzz/entries/file_inputs.h).
//   registry_texts_fuzz NEW_INPUTS_DIR fuzz/corpus/registry_texts
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/fuzz_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("registry_texts");
  load_registry_text_input(directory, data, size);
  return 0;
}
