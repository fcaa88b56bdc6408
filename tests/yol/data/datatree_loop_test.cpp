// YOL.DATATREE through the allocation-failure loop: new, a tree put with
// texts and lists (copied into the tree's pool), its delivery and delete.
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/data_tree.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() { EXPECT_NE(yoltini(nullptr), nullptr); }
};

Status shaped(Object* t) {
  AttributeItem inner[2] = {item_text(attr::name, "nested"), item_i32(attr::value_type, 3)};
  Status s = send(t, sel::init, item_i32(attr::node_count, 2));
  const int32_t levels[] = {1, 2, 2, 3, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (int32_t level : levels) {
    if (failed(s)) break;
    s = level % 2 ? send(t, sel::put, item_text(attr::node_value, "a text"), item_i32(attr::node_level, level))
                  : send(t, sel::put, item_list(attr::node_value, inner, 2), item_i32(attr::node_level, level));
  }
  if (!failed(s)) s = send(t, sel::term, item_i32(attr::delete_on_term, 0));
  return s;
}

const FailureCase<Env> kCases[] = {
    {"YOL.DATATREE", [](Env&) { return object_life("yol", "datatree", {}, shaped); }},
};

YOL_FAILURE_LOOP(DataTreeLoop, Env, kCases);

}  // namespace
