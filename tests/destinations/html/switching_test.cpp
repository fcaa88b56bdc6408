// Body files switched by the new-file mode: numbering, what closes and opens
// in which order, when nothing switches, and a switch that cannot open its
// file.
#include <gtest/gtest.h>

#include "html_fixture.h"
#include "host/services/results.h"
#include "yol/include/file_notice.h"

namespace {
using namespace html_test;

class Switching : public HtmlTest {
 protected:
  Status open_body(const std::string& name, int32_t mode) {
    return present({item_text(attr::file_path, path(name)), item_i32(attr::newfile, mode),
                    item_obj(attr::style, style())});
  }
  // Output went onto the page, then the mode's boundary came.
  Status boundary(int32_t mode) {
    html_oda(adapter_)->page_has_output = 1;
    return send(adapter_, sel::new_body, {item_i32(0, mode)});
  }
  static bool complete(const std::string& html) {
    return html.size() > 8 && html.compare(html.size() - 8, 8, "</HTML>\n") == 0;
  }
};

// Each switch goes on from the last number: a name without one gets 1, 2 ...;
// a name ending in a number goes on from it, never writing one file twice.
TEST_F(Switching, FilesAreNumberedOnFromTheFirst) {
  struct Case {
    std::string first;
    std::vector<std::string> next;
  };
  const Case cases[] = {{"b.html", {"b1.html", "b2.html"}}, {"x7.html", {"x8.html", "x9.html"}}};
  for (const Case& c : cases) {
    ASSERT_EQ(open_body(c.first, 2), 0) << log_;
    for (size_t i = 0; i < c.next.size(); ++i) ASSERT_EQ(boundary(2), 0) << log_;
    const std::string last = finish_and_read(c.next.back());
    EXPECT_TRUE(complete(last)) << c.next.back() << ": " << last;
    EXPECT_TRUE(complete(read_file(dir_ / c.first))) << c.first;
    for (const std::string& name : c.next) EXPECT_TRUE(complete(read_file(dir_ / name))) << name;
    EXPECT_EQ(count_in_log("writing the body file"), int(1 + c.next.size())) << log_;
    log_.clear();
    host_log_reset_counts();
  }
}

// Only the current mode switches, and only after output (or with a new name).
TEST_F(Switching, NoSwitchWithoutOutputOrForAnotherMode) {
  ASSERT_EQ(open_body("n.html", 3), 0) << log_;
  EXPECT_EQ(send(adapter_, sel::new_body, {item_i32(0, 3)}), 0);  // the page carried nothing
  EXPECT_EQ(boundary(2), 0);                                       // not this destination's mode
  EXPECT_EQ(html_oda(adapter_)->body_counter, -1);
  html_oda(adapter_)->page_has_output = 0;
  html_oda(adapter_)->output_since_switch = 1;  // output before the last init counts for mode 3
  EXPECT_EQ(send(adapter_, sel::new_body, {item_i32(0, 3)}), 0);
  finish_and_read("n1.html");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "n1.html"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "n2.html"));
}

// The file that ends is announced closed before the next one opened.
TEST_F(Switching, ClosedNoticePrecedesOpened) {
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  ASSERT_NE(b, nullptr);
  b->options |= 0x100;
  host_results_take();
  ASSERT_EQ(open_body("s.html", 2), 0) << log_;
  ASSERT_EQ(boundary(2), 0) << log_;
  b->options &= ~0x100u;
  const auto notices = host_results_take();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].arg, htmlnotice::opened);
  EXPECT_EQ(notices[1].arg, htmlnotice::closed);
  EXPECT_EQ(notices[2].arg, htmlnotice::opened);
  const std::string second(path("s1.html"));
  ASSERT_EQ(notices[2].record.size(), second.size() + 26);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(notices[2].record.data()) + 20, second.size()), second);
}

// A body file that cannot be opened closes the destination: one ERROR naming
// the file and why, and the status the server takes as reported; nothing is
// lost of the earlier file.
TEST_F(Switching, UnwritableDirectoryClosesTheDestination) {
  ASSERT_EQ(open_body("u.html", 1), 0) << log_;
  ASSERT_EQ(send(adapter_, sel::set_attrs, {item_text(attr::body_base, (dir_ / "missing" / "u").string())}), 0);
  html_oda(adapter_)->page_has_output = 1;
  EXPECT_TRUE(status_is(send(adapter_, sel::init, {item_text(attr::name, "PRINT")}), st::reported));
  EXPECT_EQ(count_in_log("u1.html could not be opened: No such file or directory."), 1) << log_;
  EXPECT_EQ(count_in_log("ERROR:"), 1) << log_;
  EXPECT_TRUE(complete(finish_and_read("u.html")));
}
}  // namespace
