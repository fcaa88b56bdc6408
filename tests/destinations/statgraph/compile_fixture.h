// Graph templates compiled from source through their `parse`: the log the
// compile wrote, the records it made (function calls, sub-expressions, the
// names it classified) and the template's listing.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "destinations/statgraph/stgcomp.h"
#include "destinations/statgraph/stglist.h"
#include "host/parsing/expressions.h"
#include "host/core/log.h"
#include "host/parsing/tokens.h"
#include "statgraph_fixture.h"
#include "yol/include/parser_driver.h"
#include "yol/include/source_codes.h"

namespace testing_support::statgraph {

class GraphCompileTest : public StatGraphTest {
 protected:
  void SetUp() override {
    StatGraphTest::SetUp();
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    if (declared_) host_delete(declared_);
    StatGraphTest::TearDown();
  }

  // The parse's dictionary with the names declared dynamic (class 596).
  Object* declared(std::initializer_list<std::string_view> names) {
    if (!declared_) {
      EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &declared_, nullptr), 0);
    }
    for (std::string_view n : names) {
      AttributeItem items[2] = {item_text(attr::positional, n), item_obj(596, nullptr)};
      EXPECT_EQ(send(declared_, sel::add, std::span(items)), 0);
    }
    return declared_;
  }

  // Compiles graph statements (up to END; or the end) into a new template.
  Object* compile(std::string_view text, ParseControl* out = nullptr) {
    Object* g = graph();
    Tokenizer tokens(text);
    ParseControl control{};
    AttributeItem items[3] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens),
                              item_obj(attr::variable_dictionary, declared_)};
    EXPECT_EQ(send(g, sel::parse, std::span(items, declared_ ? 3 : 2)), 0);
    if (out) *out = control;
    return g;
  }

  const StatGraphData* data(Object* g) { return statgraph_data(g); }

  template <class T>
  std::vector<T*> records(Object* list) {
    std::vector<T*> out;
    for (int32_t i = 1; i <= stg_count(list); ++i) {
      out.push_back(static_cast<T*>(stg_list_at(list, i, ty::pointer).v.ptr));
    }
    return out;
  }

  // "CODE name level [arguments]" per function call: each argument as
  // "param=" (when named), its kind and its value.
  std::vector<std::string> func_infos(Object* g) {
    std::vector<std::string> out;
    for (const FuncInfo* f : records<FuncInfo>(data(g)->func_infos)) {
      std::string line = std::to_string(f->code) + " " + text(f->result_name) + " " + std::to_string(f->level);
      for (int32_t i = 0; i < f->argument_count; ++i) {
        const TermArgument& a = f->arguments[i];
        line += i ? ", " : " [";
        if (a.option_name) line += text(a.option_name) + "=";
        line += std::to_string(a.kind) + ":";
        line += a.kind == termkind::number ? std::to_string(a.value.number).substr(0, 4) : text(a.value.text);
      }
      if (f->argument_count) line += "]";
      out.push_back(line);
    }
    return out;
  }
  // "name level source-of-tree" per sub-expression.
  std::vector<std::string> expr_infos(Object* g) {
    std::vector<std::string> out;
    for (const ExprInfo* e : records<ExprInfo>(data(g)->expr_infos)) {
      std::string source;
      EXPECT_EQ(expr_source(e->tree, &source), 0);
      out.push_back(text(e->result_name) + " " + std::to_string(e->level) + " " + source);
    }
    return out;
  }
  // The class a name was recorded with in the unresolved names, 0 when absent.
  int32_t unresolved(Object* g, std::string_view name) {
    AttributeItem key = item_of(attr::positional, ty::handle);
    key.v.ptr = handle(name);
    AttributeItem probe[2] = {key, item_of(attr::positional, ty::i32)};
    return failed(send(data(g)->unresolved_terms, sel::get, std::span(probe))) ? 0 : probe[1].v.i32;
  }

  // The listing's elements: words, and "#n" for a layout code.
  std::vector<std::string> listing(Object* g, int32_t part = 0) {
    TestClass words{"TEST", "WORDS", "BASE.OBJECT", sizeof(std::vector<std::string>*), {{sel::add, add_word}}, {}};
    add_test_class(words);
    Object* list = nullptr;
    EXPECT_EQ(host_new_inst("TEST", "WORDS", &list, nullptr), 0);
    std::vector<std::string> elements;
    *data_of<std::vector<std::string>*>(list, list->cls) = &elements;
    AttributeItem items[3] = {item_obj(0, list), item_i32(0, 200), item_i32(0, part)};
    EXPECT_EQ(send(g, sel::source, std::span(items)), 0);
    host_delete(list);
    return elements;
  }
  // The listing as source text: a statement per line, "=" glued.
  std::string listing_text(Object* g) {
    std::string text;
    bool glue = false;
    for (const std::string& e : listing(g)) {
      if (e == "#-1") {
        text += ";\n";
        glue = true;
      } else if (e == "#-5") {
        glue = true;
      } else if (e[0] == '#') {
        continue;
      } else {
        if (!glue && !text.empty()) text += ' ';
        text += e;
        glue = false;
      }
    }
    return text;
  }

  std::string log() const { return log_; }
  void log_clear() { log_.clear(); }

 private:
  static Status add_word(Object* self, ClassRecord* cls, int32_t, int32_t count, AttributeItem* items, Callable*) {
    auto* out = *data_of<std::vector<std::string>*>(self, cls);
    if (count < 1) return 0;
    if (items[0].type == ty::i32) out->push_back("#" + std::to_string(items[0].v.i32));
    else out->push_back(std::string(items[0].text_view()));
    return 0;
  }

  std::string log_;
  Object* declared_ = nullptr;
};

}  // namespace testing_support::statgraph
