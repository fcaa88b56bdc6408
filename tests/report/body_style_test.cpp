// The body-style step of a render: the report's body style reaches the "Body"
// element of every open destination's style for the render's time only; the
// elements come back as they were when the render ends, when a later render
// lends them again, and when the client goes.
#include <vector>

#include "host/core/faults.h"
#include "host/core/pools.h"
#include "report/bi_client.h"
#include "report/client_body_style.h"
#include "report_fixture.h"
#include "support/report_model.h"
#include "yol/include/control_blocks.h"
#include "yol/include/routing_records.h"
#include "yol/include/style_element.h"

using namespace testing_support;

namespace {
DestinationRecord*& destinations() {
  static DestinationRecord* d = nullptr;
  return d;
}
Status server_destinations(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0] = item_ptr(items[0].id, destinations());
  items[0].status = 0;
  return 0;
}
Status quiet(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
// An output manager that takes every request and makes nothing.
Status manager_new(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem* items, Callable*) {
  AttributeItem made[] = {item_obj_out(0)};
  Status s = call_fixed(self, ctx->parent, sel::new_, 1, made);
  if (!failed(s)) answer_obj(items[0], made[0].v.obj);
  return s;
}
struct AdapterFields {
  Object* style;
};
Status adapter_style(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0] = item_obj(items[0].id, data_of<AdapterFields>(self, context)->style);
  items[0].status = 0;
  return 0;
}

class BodyStyleTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    add_test_class({"TEST", "BODYSERVER", "BASE.OBJECT", 16,
                    {{attr::destination_list, server_destinations, 3}, {sel::connect, quiet, 1},
                     {sel::disconnect, quiet, 1}},
                    {{attr::destination_list, -1, attraccess::read_only, ty::v64, 0, 0, 0}}});
    add_test_class({"TEST", "BODYADAPTER", "BASE.OBJECT", static_cast<int32_t>(sizeof(AdapterFields)),
                    {{attr::style, adapter_style, 3}}, {{attr::style, -1, attraccess::read_only, ty::object, 0, 0, 0}}});
    std::vector<TestMethod> manager = {{sel::new_, manager_new, 0}};
    for (int32_t s : {sel::dest, sel::group, sel::end_run, sel::page}) manager.push_back({s, quiet, 1});
    add_test_class({"YOL", "MANAGER", "BASE.OBJECT", 16, manager, {}});
    SessionControlBlock* block = yolggcb(session_->context);
    ASSERT_NE(block, nullptr);
    saved_server_ = block->server.object;
    block->server.object = make("test", "bodyserver");
    destinations() = nullptr;
  }
  void TearDown() override {
    if (client_) host_delete(client_);
    for (DestinationRecord& r : records_) obj_ref_unlink(&r.adapter);
    destinations() = nullptr;
    if (SessionControlBlock* block = yolggcb(session_->context)) block->server.object = saved_server_;
    ReportTest::TearDown();
  }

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
    client();  // the class is known by its record name once made
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("BI", "CLIENT", &cls), 0);
    return client_data(client(), cls);
  }

  // A style template with an element "Body" (given its foreground, or none),
  // or without one.
  Object* style_template(bool with_body, const char* foreground = nullptr) {
    Object* templ = make("template", "style", {item_obj(attr::string_manager, strings_)});
    if (!with_body) return templ;
    Object* body = make("template", "style", {item_obj(attr::string_manager, strings_)});
    AttributeItem named = item_of(attr::name, ty::handle);
    named.v.ptr = text("Body");
    EXPECT_EQ(send(body, sel::set_attrs, named), 0);
    if (foreground) {
      EXPECT_EQ(send(body, sel::set_property, item_text(attr::foreground_color, foreground)), 0);
    }
    AttributeItem attach[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, body)};
    attach[0].v.ptr = text("Body");
    EXPECT_EQ(send(templ, sel::set_obj, attach), 0);
    return templ;
  }
  // The open destinations: one record per style (null: a destination without
  // an adapter).
  void open(std::vector<Object*> styles) {
    records_.assign(styles.size(), DestinationRecord{});
    for (size_t i = 0; i < styles.size(); ++i) {
      if (i + 1 < styles.size()) records_[i].next = &records_[i + 1];
      if (!styles[i]) continue;
      Object* adapter = make("test", "bodyadapter");
      AdapterFields* f = nullptr;
      ClassRecord* cls = nullptr;
      ASSERT_EQ(host_find_class("TEST", "BODYADAPTER", &cls), 0);
      f = data_of<AdapterFields>(adapter, cls);
      f->style = styles[i];
      obj_ref_link(&records_[i].adapter, adapter);
    }
    destinations() = records_.data();
  }
  // The foreground the style's "Body" element exports.
  std::string body_colour(Object* templ) {
    AttributeItem find[2] = {item_of(attr::positional, ty::handle), item_obj_out(attr::positional)};
    find[0].v.ptr = text("Body");
    EXPECT_EQ(send(templ, sel::export_obj, find), 0);
    if (!find[1].v.obj) return "no Body";
    AttributeItem items[2] = {item_ptr(attr::positional, nullptr), item_of(attr::foreground_color, 0)};
    EXPECT_EQ(send(find[1].v.obj, sel::export_style, items), 0);
    if (items[1].status != 0) return "none";
    return static_cast<const StyleColour*>(items[1].v.ptr)->text;
  }
  // A report whose body style is a rule text (empty: no body style).
  ModelRef report(const std::string& rule) {
    ModelNode* r = model_.node("report");
    if (!rule.empty()) {
      ModelNode* s = model_.node("body style");
      s->set(6, 18, rule);
      r->set(9, 21, s);
    }
    return model_.ref(r);
  }

  FixtureModel model_;
  Object* client_ = nullptr;
  Object* saved_server_ = nullptr;
  std::vector<DestinationRecord> records_;
};

TEST_F(BodyStyleTest, EveryOpenDestinationsBodyIsLentAndPutBack) {
  Object* red = style_template(true, "red");
  Object* plain = style_template(true);
  Object* without = style_template(false);
  open({red, nullptr, plain, without});
  ClientData* d = data();
  EXPECT_EQ(client_carry_body_style(client(), d, report("{color=blue\n}")), 0);
  EXPECT_EQ(body_colour(red), "#0000FF");
  EXPECT_EQ(body_colour(plain), "#0000FF");
  EXPECT_EQ(body_colour(without), "no Body");
  EXPECT_EQ(d->body_count, 2);
  client_restore_body_styles(client(), d);
  EXPECT_EQ(body_colour(red), "#FF0000");
  EXPECT_EQ(body_colour(plain), "none");
  EXPECT_EQ(d->body_count, 0);
  EXPECT_EQ(model_.unreleased_texts(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

TEST_F(BodyStyleTest, ALaterLendingOrTheClientsEndPutsTheEarlierBack) {
  Object* red = style_template(true, "red");
  open({red});
  ClientData* d = data();
  // A section-at-a-time render keeps its lending; the next one puts it back first.
  client_carry_body_style(client(), d, report("{color=blue\n}"));
  client_carry_body_style(client(), d, report("{color=green\n}"));
  EXPECT_EQ(body_colour(red), "#00FF00");
  EXPECT_EQ(d->body_count, 1);
  host_delete(client_);
  client_ = nullptr;
  EXPECT_EQ(body_colour(red), "#FF0000");
}

TEST_F(BodyStyleTest, NothingIsLentWithoutABodyStyleOrAServerList) {
  Object* red = style_template(true, "red");
  ClientData* d = data();
  client_carry_body_style(client(), d, report("{color=blue\n}"));  // no destination open
  open({red});
  client_carry_body_style(client(), d, report(""));
  EXPECT_EQ(body_colour(red), "#FF0000");
  EXPECT_EQ(d->body_count, 0);
  // A rule text that does not close: the step ends, the render goes on, and
  // what it set comes back.
  EXPECT_EQ(client_carry_body_style(client(), d, report("{color=blue\n")), 0);
  client_restore_body_styles(client(), d);
  EXPECT_EQ(body_colour(red), "#FF0000");
}
}  // namespace

namespace {
// Whole renders: a report (788) puts the bodies back at its end; a section at
// a time (814) keeps them lent, as it keeps its page set-up, until the client goes.
TEST_F(BodyStyleTest, ARenderPutsBackWhatItLent) {
  Object* red = style_template(true, "red");
  open({red});
  ModelNode* body_style = model_.node("body style");
  body_style->set(6, 18, std::string("{color=blue\n}"));
  ModelNode* section = model_.node("section");
  ModelNode* report = model_.node("report");
  report->set(9, 21, body_style).set(9, 48, std::vector<ModelNode*>{section});
  ModelNode* model = model_.node("model");
  model->set(7, 36, report);
  section->set(5, 3, model).set(55, 12, int32_t{1});
  auto render = [&](int32_t selector, ModelNode* object) {
    AttributeItem o = item_of(attr::positional, ty::v64), t = item_of(attr::positional, ty::v64);
    o.v.ptr = model_.ref(object);
    t.v.ptr = const_cast<void**>(model_.table());
    return send(client(), selector, o, t);
  };
  ModelNode* object = model_.node("object");
  object->set(5, 3, model);
  EXPECT_EQ(render(sel::render, object), 0);
  EXPECT_EQ(body_colour(red), "#FF0000");
  EXPECT_EQ(render(sel::render_section, section), 0);
  EXPECT_EQ(body_colour(red), "#0000FF");
  host_delete(client_);
  client_ = nullptr;
  EXPECT_EQ(body_colour(red), "#FF0000");
  EXPECT_EQ(model_.misuses(), 0);
}
}  // namespace


namespace {
// Whatever allocation of the step fails, the step ends quietly and what it
// lent comes back; nothing is left lent once it gets through.
TEST_F(BodyStyleTest, AFailingAllocationEndsOnlyTheStep) {
  Object* red = style_template(true, "red");
  Object* green = style_template(true, "green");
  open({red, green});
  ClientData* d = data();
  for (int64_t n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    faults::fail_nth(faults::Site::pool_allocation, n);
    EXPECT_EQ(client_carry_body_style(client(), d, report("{color=blue\n}")), 0);
    const bool fired = faults::fired(faults::Site::pool_allocation);
    faults::reset();
    client_restore_body_styles(client(), d);
    EXPECT_EQ(body_colour(red), "#FF0000");
    EXPECT_EQ(body_colour(green), "#00FF00");
    if (!fired) break;
  }
  EXPECT_EQ(model_.misuses(), 0);
}
}  // namespace
