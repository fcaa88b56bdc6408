// Ending the HTML destination: the run's end flushes the body without ending
// it, term closes a switched body, and the root's end (what the server sends
// when a destination closes) runs every level's delete, so the body file is
// complete and nothing stays open.
#include "html_fixture.h"

namespace {
using namespace html_test;

class Closing : public HtmlTest {
 protected:
  void open_body(std::vector<AttributeItem> extra = {}) {
    extra.push_back(item_text(attr::file_path, path("b.html")));
    extra.push_back(item_obj(attr::style, style()));
    ASSERT_EQ(present(extra), 0) << log_;
  }
  bool body_is_open() {
    AttributeItem got[] = {item_of(attr::open_flag, ty::i32)};
    EXPECT_EQ(wobmth(body(), nullptr, sel::get_attrs, 1, got), 0);
    return item_int(got[0]) != 0;
  }
  std::string on_disk() { return read_file(dir_ / "b.html"); }
  static bool ends_document(const std::string& text) {
    const std::string end = "</BODY>\n</HTML>\n";
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
};

TEST_F(Closing, RootEndRunsEveryLevelsDelete) {
  open_body();
  ASSERT_EQ(wobmth(adapter_, nullptr, sel::end, 0, nullptr), 0) << log_;
  adapter_ = nullptr;  // the end deleted it
  EXPECT_TRUE(ends_document(on_disk())) << on_disk();
}

TEST_F(Closing, EndRunFlushesTheBodyAndLeavesItOpen) {
  open_body();
  ASSERT_EQ(wobmth(adapter_, nullptr, sel::end_run, 0, nullptr), 0) << log_;
  EXPECT_TRUE(body_is_open());
  const std::string text = on_disk();
  EXPECT_NE(text.find("<BODY"), std::string::npos) << text;
  EXPECT_FALSE(ends_document(text));
  EXPECT_TRUE(ends_document(finish_and_read("b.html")));
}

// With switched bodies term completes the current file at once; the delete
// after it finds it closed and writes no second end.
TEST_F(Closing, TermClosesASwitchedBodyOnce) {
  const struct {
    int32_t mode;
    int32_t page_has_output;
    bool closed_by_term;
  } cases[] = {{2, 1, true}, {3, 1, true}, {2, 0, false}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " output " << c.page_has_output);
    open_body({item_i32(attr::newfile, c.mode)});
    html_oda(adapter_)->page_has_output = c.page_has_output;
    wobmth(adapter_, nullptr, sel::term, 0, nullptr);
    EXPECT_EQ(!body_is_open(), c.closed_by_term);
    EXPECT_EQ(ends_document(on_disk()), c.closed_by_term);
    const std::string text = finish_and_read("b.html");
    EXPECT_TRUE(ends_document(text));
    EXPECT_EQ(text.find("</HTML>"), text.rfind("</HTML>"));
  }
}

TEST_F(Closing, EndRunOfAClosedBodyDoesNothing) {
  open_body({item_i32(attr::newfile, 2)});
  html_oda(adapter_)->page_has_output = 1;
  wobmth(adapter_, nullptr, sel::term, 0, nullptr);
  ASSERT_FALSE(body_is_open());
  const std::string before = on_disk();
  EXPECT_EQ(wobmth(adapter_, nullptr, sel::end_run, 0, nullptr), 0);
  EXPECT_EQ(on_disk(), before);
}
}  // namespace
