// The allocation-failure loop over the string store and the root class: each
// row runs with its Nth pool allocation (then its Nth item-store write)
// failing, until it gets through (see support/failure_loop.h).
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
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
    sales = add("Sales", {}, nullptr);
    EXPECT_NE(sales, nullptr);
  }
  ~Env() {
    if (strings) host_delete(strings);
    xmpoold(pool);
  }

  // `add` of a text with arguments (none: a plain text); the handle, and the status in *status.
  StringHandle add(std::string_view text, std::vector<AttributeItem> args, Status* status) {
    std::vector<AttributeItem> items{item_of(attr::positional, ty::handle), item_text(attr::text, text)};
    if (!args.empty()) items.push_back(item_list(kContinueList, args.data(), static_cast<uint16_t>(args.size())));
    Status s = wobmth(strings, nullptr, sel::add_string, size32(items.size()), items.data());
    if (status) *status = s;
    return static_cast<StringHandle>(items[0].v.ptr);
  }
  // The expanded text of a handle, or "<failed>".
  std::string get(StringHandle h) {
    AttributeItem items[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
    items[0].v.ptr = h;
    Status s = send(strings, sel::get_string, items);
    return failed(s) ? "<failed>" : std::string(items[1].text_view());
  }

  SessionControlBlock* block = nullptr;
  Pool* pool = nullptr;
  Object* strings = nullptr;
  StringHandle sales = nullptr;  // "Sales", interned beforehand
};

// A text interned (expanded when it has arguments) and read back.
Status interned(Env& e, std::string_view text, std::vector<AttributeItem> args, const std::string& expected) {
  Status s = 0;
  StringHandle h = e.add(text, std::move(args), &s);
  if (failed(s)) return s;
  if (!h) {
    ADD_FAILURE() << "add answered " << s << " without a handle for " << text;
    return st::out_of_memory;
  }
  EXPECT_EQ(e.get(h), expected);
  return 0;
}
// Enough texts to take new pages, node blocks and larger buckets: plain ones,
// ones expanded from plain arguments, and ones that keep their arguments
// because one of them is a handle; each read back.
Status many(Env& e) {
  AttributeItem sales = item_of(attr::positional, ty::handle);
  sales.v.ptr = e.sales;
  for (int i = 0; i < 300; ++i) {
    std::string n = std::to_string(i);
    Status s = 0;
    switch (i % 3) {
      case 0: s = interned(e, "Plain text number " + n, {}, "Plain text number " + n); break;
      case 1: s = interned(e, "Row %s of the listing", {item_text(attr::positional, n)}, "Row " + n + " of the listing"); break;
      default: s = interned(e, "Row %s of %k", {item_text(attr::positional, n), sales}, "Row " + n + " of Sales"); break;
    }
    if (failed(s)) return s;
  }
  return 0;
}

// A class's life in the test's pool.
Status placed_life(Env& e, std::string_view package, std::string_view cls, std::vector<AttributeItem> attributes = {}) {
  AttributeItem placement = item_ptr(attr::pool, e.pool);
  return object_life(package, cls, std::move(attributes), nullptr, &placement);
}

const FailureCase<Env> kCases[] = {
    // name                           operation                                             ...
    {"YOL.YOL", [](Env&) { return object_life("yol", "yol"); }},
    {"YOL.STRING_MANAGER", [](Env& e) { return placed_life(e, "yol", "string_manager", {item_i64(attr::page_size, 1000)}); }},
    // Texts interned and expanded until new pages, node blocks and buckets are
    // needed; buckets that cannot grow stay as they are (absorbed by design).
    {"strings interned and expanded", many, nullptr, nullptr, true, true},
};

YOL_FAILURE_LOOP(MainModuleLoop, Env, kCases);

}  // namespace
