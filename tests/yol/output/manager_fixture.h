// The output manager under test: a session with the real server and string
// store and the recording destinations of the routing tests, a procedure
// running in the session's context, and helpers that make the task's manager
// and table data objects through it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "host/core/conditions.h"
#include "host/core/messages.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "tests/yol/output/routing_fixture.h"
#include "yol/include/string_services.h"
#include "yol/output/manager/manager_data.h"
#include "yol/output/objects/output_object.h"

namespace testing_support::routing {

class ManagerSession : public RoutingSession {
 protected:
  void SetUp() override {
    RoutingSession::SetUp();
    host_step_conditions_clear();
    host_set_procedure_name(session_->context, "XPROC");
  }
  void TearDown() override {
    for (Object* m : managers_) host_delete(m, 1, std::vector{item_flag(attr::delete_principal, 1)}.data());
    // Data objects that did not end themselves.
    for (ObjectRef& r : tables_)
      if (Object* o = r.object) {
        obj_ref_unlink(&r);
        host_delete(o);
      }
    host_step_conditions_clear();
    RoutingSession::TearDown();
  }
  // The task's manager; the fixture deletes it (once) at the end.
  Object* manager() {
    Object* m = nullptr;
    EXPECT_EQ(host_new_inst("yol", "manager", &m, nullptr), 0);
    if (m && std::find(managers_.begin(), managers_.end(), m) == managers_.end()) managers_.push_back(m);
    return m;
  }
  void forget(Object* m) { std::erase(managers_, m); }
  Object* strings() { return yolilcb(session_->context, tcbkind::procedure)->string_manager; }
  StringHandle h(std::string_view text) {
    return yolstxt(strings(), text.data(), size32(text.size()));
  }
  AttributeItem handle_item(int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = h(text);
    return it;
  }
  // A table data object made through the manager: one int32 column, set up,
  // named when a name is given.
  Object* table(Object* m, std::string_view name = "Means") {
    std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0)};
    if (!name.empty()) {
      make.push_back(item_i32(attr::separator, 0));
      make.push_back(handle_item(attr::name, name));
    }
    EXPECT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(make)), 0);
    Object* o = make[2].v.obj;
    if (!o) return nullptr;
    obj_ref_link(&tables_.emplace_back(), o);
    EXPECT_EQ(send(o, sel::new_col, handle_item(attr::name, "x"), item_i32(attr::value_type, 1)), 0);
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  // add_output with the data object and any further items; the output object.
  Object* add(Object* m, Object* data_object, std::vector<AttributeItem> more = {}, Status* status = nullptr) {
    more.insert(more.begin(), {item_obj_out(0), item_obj(0, data_object)});
    Status s = send(m, sel::add_output, std::span<AttributeItem>(more));
    if (status) *status = s;
    else EXPECT_EQ(s, 0);
    return more[0].type == ty::object ? more[0].v.obj : nullptr;
  }
  Status end(Object* m, Object* output, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), item_obj(0, output));
    return send(m, sel::end_output, std::span<AttributeItem>(more));
  }
  std::vector<int32_t> conditions() { return host_step_conditions(); }

  std::vector<Object*> managers_;
  std::deque<ObjectRef> tables_;  // cleared as they go
};

}  // namespace testing_support::routing
