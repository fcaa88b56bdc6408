// Template sources under test: the template-store path fixture with its test
// template class taught to write its source (a heading word "head" and a body
// word "body:<text>:<value>"; a body text that begins with "header" makes the
// template answer attribute 1815 with "HEADER", as a title made as a header
// does), a source writer that records every token ("#n" for a control value),
// the path manager made the session's, and the messages of the source writer.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/yol/stores/template_path_fixture.h"
#include "yol/stores/template_source.h"

#include "host/core/narrowing.h"

namespace testing_support {

struct SourcedData {
  PlainData plain;
  int16_t keyword_length;  // attribute 1815
  char keyword[14];
};

inline Status sourced_restore(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items,
                              Callable* c) {
  Status s = plain_restore(self, ctx, sel, n, items, c);
  auto* d = data_of<SourcedData>(self, ctx);
  if (std::string_view(d->plain.text, static_cast<size_t>(d->plain.length)).starts_with("header")) {
    d->keyword_length = 6;
    std::memcpy(d->keyword, "HEADER", 6);
  }
  return s;
}

inline Status sourced_source(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 3) return st::bad_item;
  auto* d = data_of<SourcedData>(self, ctx);
  std::string token = items[2].v.i32 == srcpart::heading
                          ? std::string("head")
                          : "body:" + std::string(d->plain.text, static_cast<size_t>(d->plain.length)) + ":" +
                                std::to_string(items[1].v.i32);
  AttributeItem word = item_text(attr::positional, token);
  return send(items[0].v.obj, sel::add, word);
}

struct WriterData {
  std::vector<std::string>* tokens;
};

inline Status writer_add(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  auto* tokens = data_of<WriterData>(self, ctx)->tokens;
  for (int32_t i = 0; i < n; ++i)
    tokens->push_back(items[i].type == ty::text ? std::string(items[i].text_view())
                                                : "#" + std::to_string(items[i].v.i32));
  return 0;
}

class SourceTest : public TemplatePathTest {
 protected:
  void SetUp() override {
    TemplatePathTest::SetUp();
    // The path fixture's template class, with a source and attribute 1815.
    add_test_class(
        {"TESTTMPL",
         "PLAIN",
         "BASE.OBJECT",
         static_cast<int32_t>(sizeof(SourcedData)),
         {{sel::restore, sourced_restore}, {sel::persist, plain_persist}, {sel::source, sourced_source}},
         {{kPlainText, 0, attraccess::read_write, ty::text, 60, 0, 0},
          {attr::type_word, static_cast<int32_t>(offsetof(SourcedData, keyword_length)), attraccess::read_write,
           ty::text, 12, 0, 0}}});
    add_test_class({"TESTSRC",
                    "WRITER",
                    "BASE.OBJECT",
                    static_cast<int32_t>(sizeof(WriterData)),
                    {{sel::add, writer_add}},
                    {}});
    ASSERT_EQ(host_new_inst("TESTSRC", "WRITER", &writer_, nullptr), 0);
    data_of<WriterData>(writer_, writer_->cls)->tokens = &tokens_;
    for (const auto& [number, text] : {std::pair{204, "[204 %1]"}, {202, "[202 %1]"}, {336, "[336 %1|%2]"}})
      host_message_define(580, number, text);
    block_->path_manager = manager_;
  }
  void TearDown() override {
    block_->path_manager = nullptr;
    host_delete(writer_);
    TemplatePathTest::TearDown();
  }

  // yolsrc with store cells (none when library and member are both null).
  Status source(std::string_view name, const char* library = nullptr, const char* member = nullptr, int32_t options = 0,
                int32_t value = 7) {
    tokens_.clear();
    auto fill = [](char* cell, const char* text) {
      const auto n = static_cast<int16_t>(std::strlen(text));
      std::memcpy(cell, &n, 2);
      std::memcpy(cell + 2, text, static_cast<size_t>(n));
    };
    if (library) fill(library_cell_, library);
    if (member) fill(member_cell_, member);
    return yolsrc(nullptr, writer_, name.data(), size32(name.size()), value,
                  library ? library_cell_ : nullptr, member ? member_cell_ : nullptr, options);
  }
  static std::string cell(const char* c) {
    int16_t n = 0;
    std::memcpy(&n, c, 2);
    return std::string(c + 2, static_cast<size_t>(n));
  }
  std::string joined() const {
    std::string all;
    for (const auto& t : tokens_) all += (all.empty() ? "" : " ") + t;
    return all;
  }

  Object* writer_ = nullptr;
  std::vector<std::string> tokens_;
  char library_cell_[kSourceLibraryCell] = {};
  char member_cell_[kSourceMemberCell] = {};
};

}  // namespace testing_support
