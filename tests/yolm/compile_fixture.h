// Definitions compiled through the class system: a template of a class made
// with the task's string store, its `parse` run over definition text, and the
// log lines the compile wrote.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/log.h"
#include "host/tokens.h"
#include "writer_fixture.h"
#include "yol/include/parser_driver.h"

namespace testing_support {

class CompileTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    WriterTest::TearDown();
  }

  // Parses definition statements (up to END; or the end) into the template.
  ParseControl compile(Object* t, std::string_view text) {
    Tokenizer tokens(text);
    ParseControl control{};
    AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
    EXPECT_EQ(send(t, sel::parse, std::span(items)), 0);
    return control;
  }
  // A template of the class compiled from the text.
  Object* define(std::string_view cls, std::string_view text, ParseControl* control = nullptr) {
    Object* t = make(cls);
    if (!t) return nullptr;
    ParseControl c = compile(t, text);
    if (control) *control = c;
    return t;
  }
  const ElementEntry* attribute(Object* t, int16_t id) {
    for (const ElementEntry* e = template_data(t)->attribute_list; e; e = e->next)
      if (e->item.id == id) return e;
    return nullptr;
  }
  const ElementEntry* binding(Object* t, int16_t id) {
    for (const ElementEntry* e = template_data(t)->extra_list; e; e = e->next)
      if (e->item.id == id) return e;
    return nullptr;
  }
  std::string text_of(const ElementEntry* e) {
    return e && e->item.type == ty::handle ? text(static_cast<StringHandle>(e->item.v.ptr)) : std::string();
  }

  std::string log_;
};

}  // namespace testing_support
