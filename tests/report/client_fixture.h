// The report client under test: a session with the report-model module, a
// report model of the test component, and a style double that records what
// the client sets on it.
#pragma once
#include <string>
#include <vector>

#include "report/bi_client.h"
#include "report_fixture.h"
#include "support/report_model.h"

namespace testing_support {
inline namespace client_fixture {

// What a style double was told: (attribute id, text) from set_property,
// (id, "<empty>") from set_style with a record without value.
using StyleSets = std::vector<std::pair<int32_t, std::string>>;

inline StyleSets& style_sets() {
  static StyleSets s;
  return s;
}
inline int32_t& styles_made() {
  static int32_t n = 0;
  return n;
}

inline Status style_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, ctx->parent, sel::new_, n, items);
  if (!failed(s)) ++styles_made();
  return s;
}
inline Status style_set_property(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i) style_sets().push_back({items[i].id, std::string(items[i].text_view())});
  return 0;
}
inline Status style_set_style(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i) {
    const auto* r = static_cast<const StyleAttribute*>(items[i].v.ptr);
    style_sets().push_back({r->id, r->type == ty::object ? "<empty>" : "<other>"});
  }
  return 0;
}

class ClientTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    style_sets().clear();
    styles_made() = 0;
    add_test_class({"TEMPLATE", "STYLE", "BASE.OBJECT", 16,
                    {{sel::new_, style_new, 0}, {sel::set_property, style_set_property, 1},
                     {sel::set_style, style_set_style, 1}},
                    {{attr::tmpl_kind, 0, attraccess::read_write, ty::i32, 0, 0, 0}}});
  }
  void TearDown() override {
    if (client_) host_delete(client_);
    client_ = nullptr;
    ReportTest::TearDown();
  }

  // The session's client, bound to the model.
  Object* client() {
    if (!client_) {
      const AttributeItem placement = item_ptr(attr::pool, pool_);
      AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                               item_obj(attr::string_manager, strings_)};
      EXPECT_EQ(host_new_inst("BI", "GIXClient", &client_, &placement, 2, extra), 0);
    }
    return client_;
  }
  ClientData* data() {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("BI", "CLIENT", &cls), 0);
    return client_data(client(), cls);
  }
  // A style double, as a caller would hand one in.
  Object* style() { return make("TEMPLATE", "STYLE"); }

  FixtureModel model_;
  Object* client_ = nullptr;
};

}  // namespace client_fixture
}  // namespace testing_support
