// libFuzzer target for the measured cell text writer: a cell's text with its
// formatting escapes walked into events on a measured document (see
// fuzz/entries/measured_inputs.h for the input's layout). Run it over its
// seeds:
//   measured_cell_texts_fuzz NEW_INPUTS_DIR fuzz/corpus/measured_cell_texts
#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/quvxml.h"
#include "destinations/measured/quvmeas.h"
#include "destinations/oda/quvoda.h"
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/measured_inputs.h"
#include "yolm/quvyolm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession session;
  static const bool registered = [] {
    host_register_module("quvxml", quvxml);
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    host_register_module("quvmeas", quvmeas);
    host_catalog_route("measured", "", "quvmeas");
    return true;
  }();
  (void)registered;
  write_measured_cell_input(session.string_manager(), data, size);
  return 0;
}
