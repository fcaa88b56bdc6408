// libFuzzer target for graph segments read back from a catalog and their
// replay: the input's records become a segment entry, which is read, edited
// and played onto a device and into a PNG file (see fuzz/entries/file_inputs.h).
//   graph_segments_fuzz NEW_INPUTS_DIR fuzz/corpus/graph_segments
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/fuzz_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& directory = fuzz_directory("graph_segments");
  read_graph_segment_input(directory, data, size);
  return 0;
}
