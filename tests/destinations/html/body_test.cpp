// The HTML body file written byte for byte: prologue, text events, epilogue.
#include "html_fixture.h"

namespace {
using namespace html_test;

class Body : public HtmlTest {};

TEST_F(Body, Explore) {
  element("Body", {});
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style())}), 0) << log_;
  ASSERT_NE(body(), nullptr);
  EXPECT_EQ(send(body(), sel::put_string, {item_text(0, "R&D <b> 'x'")}), 0);
  std::string out = finish_and_read("b.html");
  std::printf("%s\n----\n%s\n", out.c_str(), log_.c_str());
}
}  // namespace
