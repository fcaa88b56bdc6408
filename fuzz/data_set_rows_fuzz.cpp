// libFuzzer target for data sets read into rows: the input is the file of a
// data set, made the source of a table data object that puts every
// observation as a row (see fuzz/entries/file_inputs.h). Its seeds are data
// sets the host wrote, wide rows among them.
//   data_set_rows_fuzz NEW_INPUTS_DIR fuzz/corpus/data_set_rows
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/fuzz_directory.h"
#include "fuzz/entries/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("data_set_rows");
  static FuzzSession session;
  read_data_set_rows_input(directory, session.string_manager(), data, size);
  return 0;
}
