#include "fuzz/entries/statement_inputs.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/stores/registry.h"
#include "host/core/tasks.h"
#include "host/parsing/tokens.h"
#include "statement/quvyolt.h"
#include "statement/server_link.h"
#include "support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/parser_driver.h"

namespace {
Status accept_request(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
// Creation and deletion are passed on to the parent class, unlike the other requests, so that the
// base part of the object is really set up and taken down.
Status stand_in_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return call_fixed(self, context->parent, sel::new_, count, items);
}
Status stand_in_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status broadcast_nowhere(Object*, int32_t, int32_t, AttributeItem*) { return 0; }
void free_path(OutputPathNode** slot, Object*) {
  // Walks from the innermost node up through its parents. The parent is read before the node goes
  // back to its own pool, and the slot ends null so the path cannot be freed twice through it.
  for (OutputPathNode* node = *slot; node;) {
    OutputPathNode* parent = node->parent;
    pool_free(node->pool, node);
    node = parent;
  }
  *slot = nullptr;
}
// The session installs this by address and removes it only in the destructor, so it needs static
// lifetime.
const ServerLink kNowhere = {broadcast_nowhere, free_path};

// The destination server and the template-path manager: every request the
// statement sends them is accepted and does nothing.
void add_stand_ins() {
  const std::vector<testing_support::TestMethod> accepted = {
      {sel::new_, stand_in_new, 0},          {sel::delete_, stand_in_delete, 1},
      {sel::presentation, accept_request},   {sel::sel, accept_request},
      {sel::output_data_set, accept_request}, {sel::template_path, accept_request},
      {sel::preferences, accept_request},    {sel::add, accept_request},
      {sel::remove, accept_request},         {sel::remove_dups, accept_request},
      {sel::set_macro_var, accept_request}};
  testing_support::add_test_class({"YOL", "SERVER", "YOL.YOL", 64, accepted, {}});
  testing_support::add_test_class({"YOL", "PATHS", "YOL.YOL", 64, accepted, {}});
}

Session* g_session = nullptr;
SessionControlBlock* g_block = nullptr;
Object* g_paths = nullptr;
}  // namespace

// Each early return leaves ok_ false and the variables set so far in place; the destructor tests
// them and undoes just the steps that were reached.
StatementSession::StatementSession() {
  host_register_module("quvyol", quvyol);
  host_register_module("quvyolt", quvyolt);
  add_stand_ins();
  set_server_link(&kNowhere);
  int32_t line = 0;
  if (failed(host_registry_load_text("", "YOL\n", &line))) return;
  g_session = host_session_begin("FUZZ");
  g_block = g_session ? yoltini(g_session->context) : nullptr;
  if (!g_block || !g_block->statement) return;
  AttributeItem placement = item_ptr(attr::task_context, g_block->context);
  if (failed(host_new_inst("yol", "paths", &g_paths, &placement))) return;
  // The block only borrows the path manager; the destructor here deletes it.
  g_block->path_manager = g_paths;
  ok_ = true;
}

// The path manager goes while its session still exists, and the server link stays installed until
// the session has ended, so that the teardown can still use it.
StatementSession::~StatementSession() {
  if (g_paths) host_delete(g_paths);
  if (g_session) host_session_end(g_session);
  set_server_link(nullptr);
  g_paths = nullptr;
  g_session = nullptr;
  g_block = nullptr;
}

// Requires ok(), since the block is used without a test. The tokenizer reads the caller's bytes in
// place, so they must stay valid for the whole call.
int32_t StatementSession::run(const uint8_t* data, size_t size) {
  Tokenizer tokens(std::string_view(reinterpret_cast<const char*>(data), size));
  ParseControl control{};
  Status s = send(g_block->statement, sel::parse, item_ptr(0, &control), item_ptr(0, &tokens));
  if (failed(s)) return -1;
  // A send can succeed although the text was refused: the refusal is found in control.state, and
  // an error status was already answered as -1.
  return control.state == parse_state::failed ? 1 : 0;
}
