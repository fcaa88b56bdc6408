// libFuzzer target for the template compiler: definition text of a table,
// column, header, style, tagset or event (the class picked by the first
// byte), parsed by a new template of that class (see
// fuzz/entries/template_inputs.h). Its seeds are the shipped definitions.
//   template_sources_fuzz NEW_INPUTS_DIR fuzz/corpus/template_sources
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/template_inputs.h"
#include "yolm/quvyolm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession session = [] {
    host_register_module("quvyolm", quvyolm);
    return FuzzSession();
  }();
  int32_t state = 0;
  compile_template_source_input(session.string_manager(), data, size, &state);
  return 0;
}
