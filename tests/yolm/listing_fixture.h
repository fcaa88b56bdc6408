// Source listings of compiled templates: a writer class that records what a
// template's `source` adds (words and layout codes), and the recorded
// listing laid out as lines (";" ends a statement's line, an indent step is
// three blanks, the glue code joins the next word).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "tests/support/class_builder.h"
#include "yol/include/string_services.h"

namespace testing_support {

struct ListingWriterData {
  std::vector<std::string>* words;
};

inline Status listing_add(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  auto* words = data_of<ListingWriterData>(self, ctx)->words;
  for (int32_t i = 0; i < n; ++i)
    words->push_back(items[i].type == ty::text ? std::string(items[i].text_view()) : "#" + std::to_string(items[i].v.i32));
  return 0;
}

class ListingTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    add_test_class({"TESTLIST", "WRITER", "BASE.OBJECT", static_cast<int32_t>(sizeof(ListingWriterData)),
                    {{sel::add, listing_add}}, {}});
    ASSERT_EQ(host_new_inst("TESTLIST", "WRITER", &writer_, nullptr), 0);
    data_of<ListingWriterData>(writer_, writer_->cls)->words = &words_;
  }
  void TearDown() override {
    host_delete(writer_);
    CompileTest::TearDown();
  }

  // The listing of one part (596 the heading, 577 a title's text, 0 the body).
  std::string listing(Object* t, int32_t part, bool lines = false) {
    words_.clear();
    AttributeItem items[3] = {item_obj(attr::positional, writer_), item_i32(attr::positional, 80),
                              item_i32(attr::positional, part)};
    EXPECT_EQ(send(t, sel::source, std::span(items)), 0);
    return lines ? laid_out() : joined();
  }
  std::string body(Object* t) { return listing(t, 0); }
  // Heading and body as the SOURCE statement shows a definition's inside.
  std::string statements(Object* t) { return listing(t, 596, true) + listing(t, 0, true); }

  // Words joined by one blank, ";" at a statement's end.
  std::string joined() const {
    std::string out;
    bool glue = true;
    for (const std::string& w : words_) {
      if (w == "#-1") {
        out += ";";
        glue = false;
      } else if (w == "#-5") {
        glue = true;
      } else if (w[0] != '#') {
        if (!glue) out += " ";
        out += w;
        glue = false;
      }
    }
    return out;
  }
  std::string laid_out() const {
    std::string out, line;
    int32_t indent = 0;
    bool glue = true;
    auto flush = [&] {
      if (!line.empty()) out += std::string(static_cast<size_t>(indent) * 3, ' ') + line + "\n";
      line.clear();
      glue = true;
    };
    for (const std::string& w : words_) {
      if (w == "#-1") {
        line += ";";
        flush();
      } else if (w == "#-2") {
        flush();
      } else if (w == "#-3") {
        ++indent;
      } else if (w == "#-4") {
        if (indent > 0) --indent;  // as the line writer: an outdent at the margin stays there
      } else if (w == "#-5") {
        glue = true;
      } else {
        if (!glue) line += " ";
        line += w;
        glue = false;
      }
    }
    flush();
    return out;
  }

  // A string attribute's text as stored (a text holding "%" unexpanded).
  std::string raw_text(const ElementEntry* e) {
    if (!e || e->item.type != ty::handle || !e->item.v.ptr) return {};
    const char* t = nullptr;
    int32_t n = 0;
    if (yolsraw(manager_, static_cast<StringHandle>(e->item.v.ptr), &t, &n) != 0 || !t) return {};
    return std::string(t, static_cast<size_t>(n));
  }

  Object* writer_ = nullptr;
  std::vector<std::string> words_;
};

}  // namespace testing_support
