// Template elements under test: a session with the real string store and a
// template store, the template compiler replaced by an empty module, the
// messages of table 580 the elements write, and short ways to make elements
// and call their methods.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "tests/yol/persist/persist_fixture.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/include/template_element.h"

namespace testing_support {

// The template compiler's place: a module that answers no class and binds nothing.
inline Status no_compiler(int32_t, ClassRequest**) { return 0; }

class TemplateTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    host_register_module("quvyolm", no_compiler);
    for (int32_t n : {41, 44, 48, 186, 190}) host_message_define(580, n, "M" + std::to_string(n) + " %1");
    host_log_capture(&log_);
    block_ = yolggcb(nullptr);
    ASSERT_NE(block_, nullptr);
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
    host_log_capture(nullptr);
    PersistTest::TearDown();
  }

  // A new element of a template class (its own pool unless extra items say 118).
  Object* element(std::vector<AttributeItem> extra = {}, std::string_view cls = "template",
                  std::string_view package = "template") {
    extra.push_back(item_obj(attr::string_manager, manager_));
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst(package, cls, &o, nullptr, size32(extra.size()), extra.data()), 0);
    if (o) made_.push_back(o);
    return o;
  }
  // Deletes an element made by element() before the test ends.
  void drop(Object* o) {
    std::erase(made_, o);
    host_delete(o);
  }

  StringHandle handle(std::string_view text) {
    return yolstxt(manager_, text.data(), size32(text.size()));
  }
  static AttributeItem item_handle(int16_t id, StringHandle h) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = h;
    return it;
  }

  static Status set(Object* o, std::vector<AttributeItem> items) {
    return wobmth(o, nullptr, sel::set_attrs, size32(items.size()), items.data());
  }
  static AttributeItem get(Object* o, AttributeItem item, Status* status = nullptr) {
    Status s = send(o, sel::get_attrs, item);
    if (status) *status = s;
    return item;
  }
  static bool flag(Object* o, int16_t id) { return get(o, item_flag(id, 0)).p.flag != 0; }
  static Status attach(Object* o, StringHandle name, Object* object, int32_t link = -1) {
    std::vector<AttributeItem> items{item_handle(attr::positional, name), item_obj(attr::positional, object)};
    if (link >= 0) items.push_back(item_flag(attr::tmpl_link, link));
    return wobmth(o, nullptr, sel::set_obj, size32(items.size()), items.data());
  }
  static Object* exported(Object* o, AttributeItem name, Status* status = nullptr) {
    AttributeItem items[2] = {name, item_obj_out(attr::positional)};
    Status s = send(o, sel::export_obj, items);
    if (status) *status = s;
    return items[1].v.obj;
  }

  // Lines of the log that hold a text.
  int32_t logged(std::string_view text) const {
    int32_t n = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
    return n;
  }

  std::string log_;
  SessionControlBlock* block_ = nullptr;
  std::vector<Object*> made_;
};

}  // namespace testing_support
