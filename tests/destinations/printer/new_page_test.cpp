// PRINTER.ODA's new_page over a document double that records what it is
// sent and numbers its pages as a printer document does: a by-line request
// begins no page, an explicit page break skipped (flush and space), forced,
// or never forced, the page-now kinds that leave a page blank, and a page
// request in an open layout that becomes a region.
#include <gtest/gtest.h>

#include "printer_fixture.h"

namespace {
using printer_test::PrinterTest;

struct Script {
  std::vector<int32_t> sent;  // selectors the document received
  bool titles_due = false;
  Object* region = nullptr;   // the document's 2776 and 662
  Object* table = nullptr;
  Object* region_at_start = nullptr;  // what they were when the page started
  Object* table_at_start = nullptr;
  int32_t producing_at_start = -1;
  int keeps_number = 0;  // page starts still to come that give no new number
};
Script& script() {
  static Script s;
  return s;
}

Status record(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem*, Callable*) {
  script().sent.push_back(selector);
  return 0;
}

// A page start: a new number unless it only begins the page.
Status double_start_page(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  script().sent.push_back(selector);
  PsoDocData* d = pso_doc(self);
  bool begin_only = false;
  for (int32_t k = 0; k < count; ++k) {
    if (items[k].id == attr::closing_page) begin_only = item_int(items[k]) != 0;
    if (items[k].id == attr::system_titles_due || items[k].id == attr::proc_titles_due)
      items[k] = item_i32(items[k].id, script().titles_due ? 1 : 0);
  }
  if (script().keeps_number > 0) --script().keeps_number;
  else if (!begin_only) ++d->next_page_number;
  script().region_at_start = script().region;
  script().table_at_start = script().table;
  script().producing_at_start = d->producing;
  return 0;
}

// The layout's current region (2776) and table (662) of the document.
Status double_held(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  Object*& held = items[0].id == attr::current_cell ? script().region : script().table;
  if (selector == sel::set_attrs) held = items[0].v.obj;
  else items[0] = item_obj(items[0].id, held);
  return 0;
}

Status double_page_number(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  items[0] = item_i32(items[0].id, pso_doc(self)->next_page_number - 1);
  return 0;
}
// The reference name the adapter gives the document: taken, not kept.
Status double_reference(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
Status double_failed(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  items[0] = item_i32(items[0].id, 0);
  return 0;
}

class NewPage : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("n.pdf")),
                       item_i32(attr::pdf, 1)}),
              0)
        << log_;
    d_ = pso_oda(adapter_);
    real_document_ = d_->document;
    testing_support::add_test_package("TPSO");
    std::vector<testing_support::TestMethod> methods = {
        {sel::start_page, double_start_page},
        {attr::current_page_number, double_page_number, 3},
        {attr::failed, double_failed, 3},
        {attr::reference_name, double_reference, 3},
        {attr::current_cell, double_held, 3},
        {attr::current_table, double_held, 3}};
    for (int32_t s : {sel::flush, sel::vspace, sel::page_started, sel::format_paragraph, sel::format_caption,
                      sel::region, sel::layout_end, sel::layout_start, sel::paragraph_start, sel::paragraph_end,
                      sel::put_string, sel::format_text})
      methods.push_back({s, record});
    testing_support::add_test_class(
        {"TPSO", "PAGEDOC", "YOL.YOL", static_cast<int32_t>(sizeof(PsoDocData)), methods,
         {{attr::current_page_number, -1, attraccess::read_only, ty::i32, 0, 0, 0},
          {attr::failed, -1, attraccess::read_only, ty::i32, 0, 0, 0},
          {attr::reference_name, -1, attraccess::read_write, ty::text, 0, 0, 0},
          {attr::current_cell, -1, attraccess::read_write, ty::object, 0, 0, 0},
          {attr::current_table, -1, attraccess::read_write, ty::object, 0, 0, 0}}});
    ASSERT_EQ(host_new_inst("tpso", "pagedoc", &double_, nullptr), 0);
    pso_doc(double_)->next_page_number = 2;  // page 1 is begun
    d_->document = double_;
    d_->initialised = 1;
    script() = Script{};
  }
  void TearDown() override {
    if (d_) d_->document = real_document_;
    if (double_) host_delete(double_);
    PrinterTest::TearDown();
  }
  Status request(std::vector<AttributeItem> items) { return send(adapter_, sel::new_page, std::move(items)); }
  int sent(int32_t selector) const {
    int n = 0;
    for (int32_t s : script().sent) n += s == selector;
    return n;
  }
  int32_t page() const { return pso_doc(double_)->next_page_number - 1; }

  PsoOdaData* d_ = nullptr;
  Object* real_document_ = nullptr;
  Object* double_ = nullptr;
};

TEST_F(NewPage, AByLineRequestBeginsNoPage) {
  ASSERT_EQ(request({item_i32(attr::terminating, 1)}), 0) << log_;
  EXPECT_EQ(sent(sel::start_page), 0);
  EXPECT_EQ(sent(sel::format_caption), 1) << "the by-line dropped";
}

TEST_F(NewPage, TheExplicitPageSetting) {
  struct Case {
    const char* name;
    int32_t setting;
    bool force;
    int starts, flushes;
  };
  const Case cases[] = {
      {"on: a page", 1, false, 1, 0},
      {"off: flush and space instead", 0, false, 0, 1},
      {"off, forced: a page", 0, true, 1, 0},
      {"never: not even forced", -1, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script() = Script{};
    d_->startpage = c.setting;
    ASSERT_EQ(request({item_i32(attr::page_eject, c.force ? 1 : 0)}), 0) << log_;
    EXPECT_EQ(sent(sel::start_page), c.starts);
    EXPECT_EQ(sent(sel::flush), c.flushes);
  }
  d_->startpage = 1;
}

TEST_F(NewPage, PageNowKindsLeaveABlankPage) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t first_page;  // the number the request begins
    int blanks;
  };
  const Case cases[] = {
      {"even-blank on an even page", 3194, 2, 1},
      {"even-blank on an odd page", 3194, 3, 0},
      {"odd-blank on an odd page", 3195, 3, 1},
      {"one blank page always", 3242, 2, 1},
      {"a plain page", 2704, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script() = Script{};
    pso_doc(double_)->next_page_number = c.first_page;  // the current page is first_page - 1
    ASSERT_EQ(request({item_i32(attr::break_option, c.kind)}), 0) << log_;
    EXPECT_EQ(sent(sel::format_paragraph), c.blanks);
    EXPECT_EQ(sent(sel::start_page), 1 + c.blanks);
    EXPECT_EQ(page(), c.first_page + c.blanks);
  }
}

// A page start that keeps its number leaves the page blank (no new number),
// but one request asks for one blank page at most: asked again while the
// number stays, it would write blank pages until the document moved on.
TEST_F(NewPage, APageStartThatKeepsItsNumberGetsOneBlankPageAtMost) {
  for (int32_t kind : {3194, 3195, 7777}) {
    SCOPED_TRACE(kind);
    script() = Script{};
    script().keeps_number = 3;
    ASSERT_EQ(request({item_i32(attr::break_option, kind)}), 0) << log_;
    EXPECT_EQ(sent(sel::format_paragraph), 1);
    EXPECT_EQ(sent(sel::start_page), 2);
  }
}

TEST(PageNow, WhichPagesAreLeftBlank) {
  EXPECT_TRUE(pso_leave_blank(3194, 4, 3));
  EXPECT_FALSE(pso_leave_blank(3194, 5, 4));
  EXPECT_TRUE(pso_leave_blank(3195, 5, 4));
  EXPECT_TRUE(pso_leave_blank(3242, 5, 4));
  EXPECT_TRUE(pso_leave_blank(7777, 4, 4)) << "no new number";
  EXPECT_FALSE(pso_leave_blank(7777, 5, 4));
  EXPECT_FALSE(pso_leave_blank(0, 4, 4));
  EXPECT_FALSE(pso_leave_blank(2704, 4, 4));
}

TEST_F(NewPage, InAnOpenLayoutARequestIsANewRegion) {
  auto* g = static_cast<PageGlobals*>(d_->page_globals);
  g->layout_open = 1;
  ASSERT_EQ(request({}), 0) << log_;
  EXPECT_EQ(sent(sel::region), 1);
  EXPECT_EQ(sent(sel::start_page), 0);
  script() = Script{};
  ASSERT_EQ(request({item_i32(attr::break_option, 2704)}), 0) << log_;
  EXPECT_EQ(sent(sel::layout_end), 1) << "a page-now kind closes the layout";
  EXPECT_EQ(sent(sel::start_page), 1);
  EXPECT_EQ(sent(sel::layout_start), 1) << "and opens it again";
  g->layout_open = 0;
}

// A page the page flow asks for inside an open layout begins with the
// layout's region, table and produced object set aside; they are back after.
TEST_F(NewPage, APageFlowRequestInALayoutSetsTheLayoutAside) {
  auto* g = static_cast<PageGlobals*>(d_->page_globals);
  g->layout_open = 1;
  Object* region = copy_style_;  // any objects: only their identity is checked
  Object* table = adapter_;
  script().region = region;
  script().table = table;
  pso_doc(double_)->producing = 7;
  ASSERT_EQ(request({item_i32(attr::break_request, 1)}), 0) << log_;
  EXPECT_EQ(sent(sel::region), 0);
  ASSERT_EQ(sent(sel::start_page), 1);
  EXPECT_EQ(script().region_at_start, nullptr);
  EXPECT_EQ(script().table_at_start, nullptr);
  EXPECT_EQ(script().producing_at_start, 0);
  EXPECT_EQ(script().region, region);
  EXPECT_EQ(script().table, table);
  EXPECT_EQ(pso_doc(double_)->producing, 7);
  pso_doc(double_)->producing = 0;
  g->layout_open = 0;
}
}  // namespace
