// libFuzzer target for files read through a fileref with ENCODING=: an
// encoding byte, a read-size byte, the file (see fuzz/entries/file_inputs.h).
//   encoded_files_fuzz NEW_INPUTS_DIR fuzz/corpus/encoded_files
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/fuzz_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("encoded_files");
  read_encoded_file_input(directory, data, size);
  return 0;
}
