// HTML.BITABLE_VIEW: its table always takes the adapter's table setting (371),
// whatever the page-break-as-body option says, and is justified as the
// table's data says; a table whose data gives no justification starts with
// zero bytes.
#include <gtest/gtest.h>

#include "destinations/generic/report/bitable_view_fixture.h"
#include "destinations/html/quvhtm.h"

using namespace testing_support;

namespace {

class HtmlBitableTest : public BitableTest {
 protected:
  void SetUp() override {
    BitableTest::SetUp();
    host_register_module("quvhtm", quvhtm);
  }
};

TEST_F(HtmlBitableTest, JustificationAndTheAdaptersSetting) {
  struct Case {
    const char* what;
    char just, vjust;  // 0: the data has no such scalar
    int32_t page_break_as_body;
    const char* start;
  };
  const Case cases[] = {
      {"no justification", 0, 0, 0, "doc table_start 273=0 274=0 380=\"Table\" 1612=1 371=7 619=2"},
      {"centred, top", 'C', 'T', 0, "doc table_start 273='C' 274='T' 380=\"Table\" 1612=1 371=7 619=2"},
      // The data keeps the vertical justification of the case before.
      {"pages as bodies", 'R', 0, 1, "doc table_start 273='R' 274='T' 380=\"Table\" 1612=1 371=7 619=2"},
  };
  sex_by({"N"});
  for (const Case& c : cases) {
    bitable_events().clear();
    page_break_as_body_ = c.page_break_as_body;
    if (c.just) set_byte_scalar("just", c.just);
    if (c.vjust) set_byte_scalar("vJust", c.vjust);
    Object* view = bitable("html");
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->cls->layout->name.c_str(), "HTML.BITABLE_VIEW");
    ASSERT_EQ(send(view, sel::output_page), 0) << c.what;
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().front(), c.start) << c.what;
  }
}

}  // namespace
