// libFuzzer target for the readers of the results store: a results
// directory's information block and members, as `query_link` reads them back
// (see fuzz/entries/results_inputs.h for the input's layout). Run it over its
// seeds:
//   results_store_fuzz NEW_INPUTS_DIR fuzz/corpus/results_store
#include <cstdio>

#include "fuzz/entries/results_inputs.h"
#include "host/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ResultsInputSession& session = *[] {
    host_log_set_stream(std::fopen("/dev/null", "w"));
    return new ResultsInputSession;
  }();
  query_results_input(session.server(), data, size);
  return 0;
}
