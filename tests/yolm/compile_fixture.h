// Definitions compiled through the class system: a template of a class made
// with the task's string store, its `parse` run over definition text, and the
// log lines the compile wrote.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/core/log.h"
#include "support/class_builder.h"
#include "yol/include/source_codes.h"
#include "host/parsing/tokens.h"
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

  // The elements of one part of the listing: words, and "#n" for a layout code.
  std::vector<std::string> source_elements(Object* t, int32_t part, int32_t width = 200) {
    TestClass words{"TEST", "WORDS", "BASE.OBJECT", sizeof(std::vector<std::string>*), {{sel::add, add_word}}, {}};
    add_test_class(words);
    Object* list = nullptr;
    EXPECT_EQ(host_new_inst("TEST", "WORDS", &list, nullptr), 0);
    std::vector<std::string> elements;
    if (!list) return elements;
    *data_of<std::vector<std::string>*>(list, list->cls) = &elements;
    AttributeItem items[3] = {item_obj(0, list), item_i32(0, width), item_i32(0, part)};
    EXPECT_EQ(send(t, sel::source, std::span(items)), 0);
    host_delete(list);
    return elements;
  }

  // The template's listing (heading, then body) as definition text: words
  // joined by blanks, a statement per line, glued words joined.
  std::string source_text(Object* t, int32_t width = 200) {
    std::vector<std::string> elements = source_elements(t, srcpart::heading, width);
    for (const std::string& e : source_elements(t, 0, width)) elements.push_back(e);
    std::string text;
    bool glue = false;
    for (const std::string& e : elements) {
      if (e == "#-1") {
        text += ";\n";
      } else if (e == "#-5") {
        glue = true;
      } else if (e[0] != '#') {
        if (!text.empty() && text.back() != '\n' && !glue) text += ' ';
        text += e;
        glue = false;
      }
    }
    return text;
  }
  static Status add_word(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
    auto* out = *data_of<std::vector<std::string>*>(self, context);
    for (int32_t i = 0; i < count; ++i)
      out->push_back(items[i].type == ty::text ? std::string(items[i].text_view()) : "#" + std::to_string(items[i].v.i32));
    return 0;
  }

  std::string log_;
};

}  // namespace testing_support
