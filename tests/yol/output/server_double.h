// A destination-server double for the preference and graphics tests: it
// records the document destinations that `presentation` opens and closes, and
// keeps the server's preference state (attribute 1717).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "support/yol_session.h"
#include "yol/include/yol_object.h"

namespace testing_support {

// Stands in for YOL.SERVER: a `presentation` request with a keyword opens a destination, one with
// a close item closes it, and both leave a line in shared state for a test to compare.
// add_server_double must run before that state is used, since it empties it and registers the
// class. Opening answers through the caller's own items, while closing records the identity and
// does not look it up.
struct ServerDoubleData {
  YolData base;
  int32_t reserved;
  int32_t preference_state;  // attribute 1717
};

struct ServerDouble {
  std::vector<std::string> calls;  // "open DOCUMENT 100", "close 100"
  std::vector<const void*> open_contexts;
  int64_t next_identity = 100;
  Status open_status = 0;
  Object destinations[8] = {};
};

inline ServerDouble& server_double() {
  static ServerDouble s;
  return s;
}

inline const AttributeItem* find_item(int32_t count, const AttributeItem* items, int16_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == id) return &items[i];
  return nullptr;
}

// Item 525 decides the branch: with it the request opens, without it item 442 must be 1 and item
// 507 must name the destination.
inline Status server_presentation(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto& s = server_double();
  const AttributeItem* identity = find_item(count, items, 507);
  if (const AttributeItem* keyword = find_item(count, items, 525)) {
    // A status set by the test is returned before an identity is used up or a call recorded.
    if (s.open_status != 0) return s.open_status;
    const AttributeItem* internal = find_item(count, items, 2640);
    const AttributeItem* context = find_item(count, items, 139);
    auto* out = const_cast<AttributeItem*>(find_item(count, items, 144));
    if (!identity || !internal || !internal->p.flag || !context || !out) return st::bad_item;
    // Identity 100 gets slot 100 % 8 = 4, and 108 gets slot 4 again, so only eight successive
    // destinations have distinct objects.
    int64_t id = s.next_identity++;
    const_cast<AttributeItem*>(identity)->v.i64 = id;
    out->v.obj = &s.destinations[id % 8];
    s.open_contexts.push_back(context->v.ptr);
    s.calls.push_back("open " + std::string(keyword->text_view()) + " " + std::to_string(id));
    return 0;
  }
  const AttributeItem* close = find_item(count, items, 442);
  if (!identity || !close || close->v.i32 != 1) return st::bad_item;
  s.calls.push_back("close " + std::to_string(identity->v.i64));
  return 0;
}

// Registers the server double (in place of the plain one) and the other
// doubles a session start needs.
inline void add_server_double() {
  // Identities start again at 100, so expected call lines do not depend on earlier tests.
  server_double() = ServerDouble{};
  add_double("STATEMENT");
  add_double("STRING_MANAGER");
  add_test_class(
      {"YOL",
       "SERVER",
       "YOL.YOL",
       static_cast<int32_t>(sizeof(ServerDoubleData)),
       {{sel::new_, double_new, 0}, {sel::delete_, double_delete, 1}, {sel::presentation, server_presentation, 1}},
       {{1717, static_cast<int32_t>(offsetof(ServerDoubleData, preference_state)), attraccess::read_write, ty::i32, 0,
         0, 0}}});
}

inline void set_preference_state(Object* server, int32_t state) {
  AttributeItem it = item_i32(1717, state);
  ASSERT_EQ(send(server, sel::set_attrs, it), 0);
}

}  // namespace testing_support
