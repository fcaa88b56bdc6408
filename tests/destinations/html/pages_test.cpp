// The HTML destination's contents, pages, code and frame files: their heads,
// the outline script, the lists and entries, and the frame layout.
#include <gtest/gtest.h>

#include "html_fixture.h"

namespace {
using namespace html_test;

class Lists : public HtmlTest {};

TEST_F(Lists, Explore) {
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_text(attr::contents_path, path("c.html")),
                     item_text(attr::page_path, path("p.html")), item_text(attr::frame_path, path("f.html")),
                     item_obj(attr::style, style())}),
            0)
      << log_;
  Object* c = html_oda(adapter_)->contents;
  ASSERT_EQ(send(c, sel::list_entry, {item_text(attr::ref_name, "Proc <A>"), item_text(attr::style, "ContentItem"), item_i32(attr::href_text, 1)}), 0) << log_;
  std::cout << finish_and_read("c.html") << "=====\n" << read_file(dir_ / "f.html") << "=====\n" << read_file(dir_ / "p.html") << log_;
}
}  // namespace
