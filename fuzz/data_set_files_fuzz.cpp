// libFuzzer target for data-set files: the input is the file of a data set,
// read variable by variable and observation by observation (see
// fuzz/entries/file_inputs.h).
//   data_set_files_fuzz NEW_INPUTS_DIR fuzz/corpus/data_set_files
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/fuzz_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("data_set_files");
  read_data_set_input(directory, data, size);
  return 0;
}
