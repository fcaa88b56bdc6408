// The report-client bridge: one client per session in its own sub-context,
// a new one once that context has ended, and each service's calls on it, in
// order, against a recording client.
#include <string>
#include <vector>

#include "tests/yol/output/routing_fixture.h"
#include "yol/output/objects/report_client_bridge.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

struct ClientLog {
  int32_t made = 0;
  int32_t deleted = 0;
  std::vector<std::string> calls;  // "selector:first,second" (values as small numbers)
  Status init_answer = 0;
  Status load_answer = 0;
  Status new_answer = 0;
};
ClientLog& client_log() {
  static ClientLog l;
  return l;
}

std::string value(const AttributeItem& it) { return std::to_string(reinterpret_cast<intptr_t>(it.v.ptr)); }

Status client_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (failed(client_log().new_answer)) return client_log().new_answer;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (!failed(s)) ++client_log().made;
  return s;
}
Status client_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ++client_log().deleted;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}
Status client_call(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  std::string line = std::to_string(selector) + ":";
  for (int32_t i = 0; i < count; ++i) line += (i ? "," : "") + value(items[i]);
  client_log().calls.push_back(line);
  if (selector == sel::init) return client_log().init_answer;
  if (selector == sel::load_formats) return client_log().load_answer;
  return 0;
}
Status client_set(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::proxy_table) client_log().calls.push_back("table:" + value(items[i]));
  return 0;
}

void* n(intptr_t v) { return reinterpret_cast<void*>(v); }

// A selector the bridge does not pass on.
constexpr int32_t kNotPassedOn = 300;

class ReportClientBridge : public RoutingSession {
 protected:
  void SetUp() override {
    RoutingSession::SetUp();
    client_log() = ClientLog{};
    std::vector<TestMethod> methods = {{sel::new_, client_new, 0}, {sel::delete_, client_delete, 1},
                                       {sel::set_attrs, client_set, 1}};
    for (int32_t s : {sel::init, sel::term, sel::render, sel::render_section, sel::config_dest, sel::load_formats})
      methods.push_back({s, client_call, 1});
    add_test_class({"BI", "GIXCLIENT", "BASE.OBJECT", 8, methods, {}});
  }
  // The client's context, found by its name under the server's.
  TaskContext* client_context() {
    TaskContext* sub = nullptr;
    EXPECT_EQ(xytrcrt(server_->pool->owner, "__YOL_GIXCLIENT", 15, 0, &sub), 0);
    return sub;
  }
};

TEST_F(ReportClientBridge, OneClientPerSessionAndANewOneAfterItsContextEnds) {
  ASSERT_EQ(yolgixs(n(1), sel::term, n(2)), 0);
  Object* first = block_->report_client.object;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(yolgixf(n(3), n(4)), 0);
  EXPECT_EQ(block_->report_client.object, first);
  EXPECT_EQ(client_log().made, 1);

  host_context_end(client_context());
  EXPECT_EQ(client_log().deleted, 1);
  EXPECT_EQ(block_->report_client.object, nullptr);

  ASSERT_EQ(yolgixs(n(1), kNotPassedOn, n(2)), 0);
  EXPECT_EQ(client_log().made, 2);
  EXPECT_NE(block_->report_client.object, nullptr);
}

// Each selector's calls on the client; any other selector still makes the
// client but calls nothing.
TEST_F(ReportClientBridge, RenderingCallsPassOnByTheirSelector) {
  const struct {
    int32_t selector;
    std::vector<std::string> calls;
  } cases[] = {
      {sel::init, {"table:9", std::to_string(sel::init) + ":"}},
      {sel::term, {std::to_string(sel::term) + ":"}},
      {sel::render, {std::to_string(sel::render) + ":7,9"}},
      {sel::render_section, {std::to_string(sel::render_section) + ":7,9"}},
      {sel::config_dest, {std::to_string(sel::config_dest) + ":7,9"}},
      {kNotPassedOn, {}},
  };
  for (const auto& c : cases) {
    client_log().calls.clear();
    EXPECT_EQ(yolgixs(n(7), c.selector, n(9)), 0) << c.selector;
    EXPECT_EQ(client_log().calls, c.calls) << c.selector;
  }
  EXPECT_EQ(client_log().made, 1);
}

// A format load is bracketed by start and end; a refused start ends it
// there with the start's status, and a failing load still ends the client.
TEST_F(ReportClientBridge, FormatLoadsAreBracketedByStartAndEnd) {
  const std::string init = std::to_string(sel::init) + ":", term = std::to_string(sel::term) + ":";
  const std::string load = std::to_string(sel::load_formats) + ":5,6";
  const Status refused = st::make(0x80000000u);
  const struct {
    Status init_answer, load_answer, answer;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 0, 0, {"table:6", init, load, term}},
      {0, refused, refused, {"table:6", init, load, term}},
      {refused, 0, refused, {"table:6", init}},
  };
  for (const auto& c : cases) {
    client_log().calls.clear();
    client_log().init_answer = c.init_answer;
    client_log().load_answer = c.load_answer;
    EXPECT_EQ(yolgixf(n(5), n(6)), c.answer);
    EXPECT_EQ(client_log().calls, c.calls);
  }
}

// A client that cannot be made: the services answer its failure, call
// nothing, keep no client and leave no context behind; the next call tries again.
TEST_F(ReportClientBridge, AClientThatCannotBeMadeIsNotKept) {
  client_log().new_answer = st::out_of_memory;
  EXPECT_EQ(yolgixs(n(1), sel::render, n(2)), st::out_of_memory);
  EXPECT_EQ(yolgixf(n(1), n(2)), st::out_of_memory);
  EXPECT_EQ(block_->report_client.object, nullptr);
  EXPECT_TRUE(client_log().calls.empty());
  client_log().new_answer = 0;
  EXPECT_EQ(yolgixs(n(1), sel::render, n(2)), 0);
  EXPECT_EQ(client_log().made, 1);
}

}  // namespace
