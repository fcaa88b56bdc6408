// The allocation-failure loop over the string store and the root class: each
// row runs with its Nth pool allocation (then its Nth item-store write)
// failing, until it gets through (see support/failure_loop.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/pools.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/string_manager.h"

using namespace testing_support;

namespace {

// A session whose block is made, with a pool for objects placed by the test
// and a string store in it.
struct Env : SessionEnv {
  Env() {
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    pool = wmrpc(0, 4096, 0, session->context);
    AttributeItem placement = item_ptr(attr::pool, pool);
    EXPECT_EQ(host_new_inst("yol", "string_manager", &strings, &placement), 0);
  }
  ~Env() {
    if (strings) host_delete(strings);
    xmpoold(pool);
  }

  SessionControlBlock* block = nullptr;
  Pool* pool = nullptr;
  Object* strings = nullptr;
};

// One text interned into the string store and read back.
Status intern(Env& e) {
  std::vector<AttributeItem> items{item_of(0, ty::handle), item_text(attr::text, "Column Header")};
  Status s = wobmth(e.strings, nullptr, sel::add_string, static_cast<int32_t>(items.size()), items.data());
  if (failed(s)) return s;
  EXPECT_NE(items[0].v.ptr, nullptr);
  AttributeItem get[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
  get[0].v.ptr = items[0].v.ptr;
  s = wobmth(e.strings, nullptr, sel::get_string, 2, get);
  if (!failed(s)) {
    EXPECT_EQ(get[1].text_view(), "Column Header");
  }
  return s;
}

// A class's life in the test's pool.
Status placed_life(Env& e, std::string_view package, std::string_view cls, std::vector<AttributeItem> attributes = {},
                   const std::function<Status(Object*)>& main = nullptr) {
  AttributeItem placement = item_ptr(attr::pool, e.pool);
  return object_life(package, cls, std::move(attributes), main, &placement);
}

const FailureCase<Env> kCases[] = {
    // name                    operation                                                   previous
    {"YOL.YOL", [](Env&) { return object_life("yol", "yol"); }},
    {"YOL.STRING_MANAGER", [](Env& e) { return placed_life(e, "yol", "string_manager"); }},
    {"string interned", intern},
};

YOL_FAILURE_LOOP(MainModuleLoop, Env, kCases);

}  // namespace
