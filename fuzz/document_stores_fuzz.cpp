// libFuzzer target for the document store's walks: the input is the file of
// a document (an item store), listed at every level and replayed whole (see
// fuzz/entries/document_inputs.h). Its seeds are documents the document
// destination wrote (tests/fuzz/document_seeds_test.cpp), whole and damaged.
//   document_stores_fuzz NEW_INPUTS_DIR fuzz/corpus/document_stores
#include <cstdio>

#include "fuzz/entries/document_inputs.h"
#include "fuzz/entries/fuzz_directory.h"
#include "host/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("document_stores");
  static DocumentInputSession& session = *[] {
    host_log_set_stream(std::fopen("/dev/null", "w"));
    return new DocumentInputSession;
  }();
  walk_document_input(directory, session.string_manager(), data, size);
  return 0;
}
