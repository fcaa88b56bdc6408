// The allocation-failure loop over the routing classes: YOL.SERVER (made,
// asked to keep lists and a subset, deleted), YOL.DIRECTORY (two tagged levels
// added and removed), and a destination opened, sent an output and closed through the
// session's server (see support/failure_loop.h).
#include "support/failure_loop.h"
#include "tests/yol/output/routing_fixture.h"
#include "yol/output/server/path_release.h"
#include "yol/include/string_services.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

// A session whose server is the real one, with a recording HTML adapter.
struct RoutingEnv {
  RoutingEnv() {
    host_register_module("quvyol", quvyol);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_recording_adapter("HTML");
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    // The level tags, in the string store before the loop: the store keeps what it is given.
    for (const char* t : {"T", "U"}) yolstxt(nullptr, t, 1);
  }
  ~RoutingEnv() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  RoutingEnv(const RoutingEnv&) = delete;
  RoutingEnv& operator=(const RoutingEnv&) = delete;

  Session* session = nullptr;
  SessionControlBlock* block = nullptr;
  OutputPathNode* current = nullptr;
};

Status entry_path(Object* server, OutputPathNode** node) {
  *node = nullptr;
  return yoladdp(node, server->pool, 0, "T", 1, 0, nullptr, 0, 0, 0);
}

// Lists, a subset and a step on a server of its own.
Status server_work(Object* server) {
  OutputPathNode* node = nullptr;
  if (Status s = entry_path(server, &node); failed(s)) return s;
  if (Status s = send(server, sel::sel, item_i32(attr::sense, 0), item_ptr(attr::name, node)); failed(s)) return s;
  if (Status s = send(server, sel::dest, item_i64(0, 1)); failed(s)) return s;
  AttributeItem start[] = {item_text(0, "PRINT"), item_ptr(0, nullptr), item_i64(0, 0)};
  if (Status s = send(server, sel::init, std::span<AttributeItem>(start)); failed(s)) return s;
  return send(server, sel::term, item_obj(0, server));
}

// A destination opened, given an output and a directory level, and closed.
Status destination_life(RoutingEnv& e) {
  Object* server = e.block->server.object;
  AttributeItem id = item_i64(attr::dest_id, 0);
  Status s = send(server, sel::presentation, item_text(attr::keyword, "HTML"), id);
  if (failed(s)) return s;
  OutputPathNode* node = nullptr;
  s = entry_path(server, &node);
  if (!failed(s)) s = yolsm(server, sel::add_output, 0, nullptr, node);
  if (node) yoldelp(&node, nullptr);
  Status closed = send(server, sel::presentation, item_text(attr::keyword, "HTML"), id, item_i32(attr::close_it, 1));
  return failed(s) ? s : closed;
}

Status directory_life(RoutingEnv& e) {
  return object_life("yol", "directory",
                     {item_obj(attr::string_manager, nullptr), item_ptr(attr::level_slot, &e.current)},
                     [](Object* dir) {
                       Status s = send(dir, sel::add, item_text(attr::name, "Proc"), item_text(attr::tag, "T"));
                       if (failed(s)) return s;
                       // A leaf level stays off the current path: it goes as an output's level does.
                       AttributeItem leaf = item_ptr(attr::level_out, nullptr);
                       s = send(dir, sel::add, item_text(attr::name, "Table"), item_flag(attr::dir_leaf, 1),
                                item_text(attr::tag, "U"), leaf);
                       if (leaf.v.ptr) send(dir, sel::delete_, item_ptr(0, leaf.v.ptr));
                       return s;
                     });
}

// The server absorbs one failure by design: the step end's warning on an
// unused selection is written without its path when no memory is left to
// render it. Every other failure answers a failure status.
const FailureCase<RoutingEnv> kCases[] = {
    // name   operation                                                        previous release keeps  absorbs
    {"YOL.SERVER", [](RoutingEnv&) { return object_life("yol", "server", {}, server_work); }, nullptr, nullptr, false,
     true},
    {"YOL.DIRECTORY", directory_life},
    {"destination opened and closed", destination_life, nullptr, nullptr, true},
};

YOL_FAILURE_LOOP(RoutingLoop, RoutingEnv, kCases);
}  // namespace
