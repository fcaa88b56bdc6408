// libFuzzer target for the reader of translation-table entries: the input's
// records become a catalog entry whose two tables are read (see
// fuzz/entries/file_inputs.h). QUVUSER is a temporary folder of its own.
//   translation_tables_fuzz NEW_INPUTS_DIR fuzz/corpus/translation_tables
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/fuzz_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("translation_tables");
  (void)directory;
  read_translation_table_input(data, size);
  return 0;
}
