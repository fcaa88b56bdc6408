// libFuzzer target for the reader of user-format catalog entries: the input's
// records become a catalog entry that a YOL.FORMAT object loads and walks (see
// fuzz/entries/stream_inputs.h). QUVUSER is a temporary folder of its own.
//   user_format_catalogs_fuzz NEW_INPUTS_DIR fuzz/corpus/user_format_catalogs
#include "fuzz/entries/fuzz_directory.h"
#include "fuzz/entries/fuzz_session.h"
#include "fuzz/entries/stream_inputs.h"
#include "host/classes/classes.h"

namespace {
Object* make_format() {
  (void)fuzz_directory("formats");
  static FuzzSession session;
  if (!yoltini(nullptr)) __builtin_trap();
  Object* format = nullptr;
  if (host_new_inst("yol", "format", &format, nullptr) != 0) __builtin_trap();
  return format;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Object* format = make_format();
  load_user_format_input(format, data, size);
  return 0;
}
