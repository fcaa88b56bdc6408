// libFuzzer target for the readers of stored members: the "_strings_" member,
// property-bag items, scalar sets and object headers, fed through the same
// entry point as tests/yol/persist/member_corpus_test.cpp. Run it over its seeds,
// with the inputs it finds going to a folder of their own:
//   member_readers_fuzz NEW_INPUTS_DIR fuzz/corpus/member_readers
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/core/log.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"
#include "yol/include/control_blocks.h"
#include "yol/persist/member_readers.h"
#include "yol/core/setups.h"

namespace {
// A session whose task has a string store. Session start creates the
// destination server and the statement object, whose classes belong to later
// modules: plain subclasses of the root class stand in for them.
Session* start_session() {
  host_log_set_stream(std::fopen("/dev/null", "w"));
  host_register_module("quvyol", quvyol);
  testing_support::add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
  testing_support::add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
  Session* session = host_session_begin("FUZZ");
  if (!yolilcb(session->context, tcbkind::procedure)) __builtin_trap();
  return session;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session* session = start_session();
  read_member_input(session->context, data, size);
  return 0;
}
