// Styles under test: a session with the real string store, the messages of
// table 580 the styles write (texts "M<number> <substitutions>"), and short
// ways to make styles, give them attributes and read back what they export.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "tests/yol/persist/persist_fixture.h"
#include "yol/include/string_services.h"
#include "yol/include/style_element.h"

namespace testing_support {

inline Status style_no_compiler(int32_t, ClassRequest**) { return 0; }

class StyleTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    host_register_module("quvyolm", style_no_compiler);
    for (int32_t n : {41, 44, 48, 60, 72, 186, 190, 206, 207, 208, 209, 217, 218, 219, 224})
      host_message_define(580, n, "M" + std::to_string(n) + " %1 %2");
    host_log_capture(&log_);
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
    made_.clear();
    host_log_capture(nullptr);
    PersistTest::TearDown();
  }

  // A new style keeping its texts in the task's string store.
  Object* style(std::string_view name = {}) {
    Object* o = nullptr;
    AttributeItem manager = item_obj(attr::string_manager, manager_);
    EXPECT_EQ(host_new_inst("TEMPLATE", "STYLE", &o, nullptr, 1, &manager), 0);
    if (o) made_.push_back(o);
    if (o && !name.empty()) name_it(o, name);
    return o;
  }
  void name_it(Object* o, std::string_view name) {
    AttributeItem items[2] = {item_of(attr::name, ty::handle), item_i32(attr::tmpl_kind, tkind::plain_text)};
    items[0].v.ptr = handle(name);
    ASSERT_EQ(send(o, sel::set_attrs, items), 0);
  }
  StringHandle handle(std::string_view text) {
    return yolstxt(manager_, text.data(), size32(text.size()));
  }
  void attach(Object* o, std::string_view name, Object* element) {
    AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, element)};
    items[0].v.ptr = handle(name);
    ASSERT_EQ(send(o, sel::set_obj, items), 0);
  }

  // Attributes given as texts (set_property).
  Status set(Object* o, std::vector<std::pair<int16_t, std::string_view>> texts) {
    std::vector<AttributeItem> items;
    for (auto& [id, text] : texts) items.push_back(item_text(id, text));
    return wobmth(o, nullptr, sel::set_property, size32(items.size()), items.data());
  }
  // One record (set_style).
  Status put(Object* o, const StyleAttribute& r) {
    AttributeItem it = item_ptr(attr::positional, const_cast<StyleAttribute*>(&r));
    it.type = ty::v64;
    return send(o, sel::set_style, it);
  }
  // A reference record: the attribute `id` takes `element`'s attribute `of`.
  StyleAttribute reference(int32_t id, std::string_view element, int32_t of) {
    StyleAttribute r{};
    r.id = id;
    r.type = stytype::function;
    r.value.function.value = handle(element);
    r.value.function.ref_id = of;
    r.value.function.sub_kind = stysub::reference;
    return r;
  }
  StyleAttribute function(int32_t id, int32_t sub_kind, std::string_view argument) {
    StyleAttribute r{};
    r.id = id;
    r.type = stytype::function;
    r.value.function.value = handle(argument);
    r.value.function.sub_kind = sub_kind;
    return r;
  }

  // The exported item of one attribute (the array's first item carries `set`).
  AttributeItem exported(Object* o, int16_t id, StringSet* set = nullptr) {
    AttributeItem items[2] = {item_ptr(attr::positional, set), item_of(id, 0)};
    EXPECT_EQ(send(o, sel::export_style, items), 0);
    return items[1];
  }
  // A colour's "#RRGGBB", a dimension as "<value> <unit>", a text, a number:
  // what an exported item holds, as one text ("none" for no value).
  std::string value(Object* o, int16_t id) {
    const AttributeItem it = exported(o, id);
    if (it.status != 0) return it.status == stystatus::set_to_none ? "no value" : "none";
    switch (it.type) {
      case ty::i32: return std::to_string(it.v.i32);
      case ty::byte: return std::string(1, static_cast<char>(it.v.b));
      case ty::text: return std::string(it.text_view());
      case ty::handle: return text(static_cast<StringHandle>(it.v.ptr));
      default: break;
    }
    if (style_text_kind(id) == stytype::colour) return static_cast<const StyleColour*>(it.v.ptr)->text;
    const auto* d = static_cast<const StyleDimension*>(it.v.ptr);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g %d", d->value, d->unit);
    return buffer;
  }
  static int32_t style_text_kind(int32_t id) {
    for (int32_t c : {427, 666, 668, 669, 670, 1781, 1782})
      if (c == id) return stytype::colour;
    return stytype::dimension;
  }

  bool logged(std::string_view text) const { return log_.find(text) != std::string::npos; }

  std::vector<Object*> made_;
  std::string log_;
};

}  // namespace testing_support
