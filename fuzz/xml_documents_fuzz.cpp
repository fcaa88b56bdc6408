// libFuzzer target for the XML library's parse (events and tree) over any
// bytes: hostile or broken documents end with a status, never a crash.
//   xml_documents_fuzz NEW_INPUTS_DIR fuzz/corpus/xml_documents
#include "fuzz/entries/xml_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_xml_input(data, size);
  return 0;
}
