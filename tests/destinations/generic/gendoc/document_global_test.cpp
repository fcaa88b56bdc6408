// create_global and the page area of doc_start: the option bits a document's
// items give, page globals reused by identification, the margins settled
// against the device, and the page globals torn down with the document.
#include "destinations/generic/include/gendoc/page_setup.h"
#include "gendoc_fixture.h"
#include "host/graphics/printer_device.h"
#include "support/temp_libraries.h"
#include "yol/include/control_blocks.h"

namespace testing_support {
namespace {

// Page globals depend on the printer description, which is shared beyond one test, so the fixture
// sets the plain description before and after each test.
class DocumentGlobals : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    // Each text carries its number and two arguments, which lets a test look for both, as in M334
    // PS PDF.
    for (int32_t n : {334, 665, 742}) host_message_define(580, n, "M" + std::to_string(n) + " %1 %2");
    host_printer_describe(PrinterDescription{});
  }
  void TearDown() override {
    // A test may leave a narrowed device behind, as the page area test does; the next one must not
    // see it.
    host_printer_describe(PrinterDescription{});
    GendocTest::TearDown();
  }
  // Makes a document and sends it create_global. The document is put in made_ first and returned
  // even on failure, so a test can look at its failed flag; the status goes to s.
  Object* paginated(std::vector<AttributeItem> items, Status* s) {
    Object* doc = document();
    made_.push_back(doc);
    *s = send(doc, sel::create_global, std::move(items));
    return doc;
  }
  static PageGlobals* globals(Object* doc) { return gendoc_data(doc)->globals; }
  TempLibraries libraries_{"docglobals"};
};

// Bits in on must be set and bits in off must be clear; bits in neither are not checked.
TEST_F(DocumentGlobals, OptionBitsFromItems) {
  struct Case {
    const char* name;
    std::vector<AttributeItem> items;
    int32_t on;
    int32_t off;
  };
  // The mask works in two ways. With rtf_measure it switches that bit on though no other item asks
  // for it; with 0xFF it takes away the contents bit that contents_flag had set. The device type
  // matches in lower case and with a trailing blank.
  const Case cases[] = {
      {"pdf", {item_flag(attr::pdf, 1)}, pgopt::pdf | pgopt::pdf_marks, 0},
      {"a measurement mask is added", {item_i32(attr::option_mask, pgopt::rtf_measure)}, pgopt::rtf_measure, 0},
      {"no mask keeps the bits collected", {item_flag(attr::contents_flag, 1)}, pgopt::contents, 0},
      {"a mask clears the bits outside it",
       {item_flag(attr::contents_flag, 1), item_i32(attr::option_mask, 0xFF)},
       0,
       pgopt::contents},
      {"device type PCL", {item_text(attr::dest_type, "pcl ")}, pgopt::pcl, 0},
  };
  for (const Case& c : cases) {
    Status s = 0;
    Object* doc = paginated(c.items, &s);
    ASSERT_EQ(s, 0) << c.name << "\n" << log_;
    ASSERT_NE(globals(doc), nullptr) << c.name;
    EXPECT_EQ(globals(doc)->flags & c.on, c.on) << c.name;
    EXPECT_EQ(globals(doc)->flags & c.off, 0) << c.name;
    EXPECT_EQ(globals(doc)->escapes, gendoc_data(doc)->session) << c.name;
    // Deleted inside the loop, so it must also leave made_, which would otherwise hold a dead
    // pointer.
    host_delete(doc);
    forget(doc);
  }
}

// The page globals say whether the session had a report client.
TEST_F(DocumentGlobals, ReportClientFlag) {
  for (const bool client : {false, true}) {
    Object* doc = document();
    made_.push_back(doc);
    SessionControlBlock* session = gendoc_data(doc)->session;
    ASSERT_NE(session, nullptr);
    // The session is borrowed. The old reference is put back straight after the event and before
    // the first assertion that could leave the test, because the client set here is a bare pointer
    // that was never linked.
    const ObjectRef saved = session->report_client;
    if (client) session->report_client.object = style_;
    Status s = send(doc, sel::create_global, std::vector<AttributeItem>{item_flag(attr::pdf, 1)});
    session->report_client = saved;
    ASSERT_EQ(s, 0) << log_;
    // Read after the session was restored, so the page globals must have noted the client when
    // they were created.
    EXPECT_EQ(globals(doc)->report_client, client ? 1 : 0);
    host_delete(doc);
    forget(doc);
  }
}

// Two output modes exclude each other. The message names both, the failed flag is set, and the
// document is left without page globals.
TEST_F(DocumentGlobals, ContradictoryItemsFailTheDocument) {
  Status s = 0;
  Object* doc = paginated({item_flag(attr::pdf, 1), item_flag(attr::postscript, 1)}, &s);
  EXPECT_EQ(s, st::reported);
  EXPECT_NE(log_.find("M334 PS PDF"), std::string::npos) << log_;
  EXPECT_EQ(gendoc_data(doc)->failed, 1);
  EXPECT_EQ(globals(doc), nullptr);
}

// A second document with the same identification and reuse_globals gets the first one's page
// globals. Its own title is turned down with M665, and One stays.
TEST_F(DocumentGlobals, ReusedGlobalsKeepTheirTitle) {
  Status s = 0;
  Object* first = paginated({item_text(attr::entry_destination, "Shared"), item_text(attr::printer_title, "One")}, &s);
  ASSERT_EQ(s, 0);
  Object* second = paginated({item_text(attr::entry_destination, "Shared"), item_i32(attr::reuse_globals, 1),
                              item_text(attr::printer_title, "Two")},
                             &s);
  ASSERT_EQ(s, 0) << log_;
  EXPECT_EQ(globals(second), globals(first));
  EXPECT_NE(log_.find("M665 TITLE"), std::string::npos) << log_;
  EXPECT_EQ(std::string(globals(first)->title.text, 3), "One");
  // The second document goes first to show that the page globals outlive one of their users; they
  // are torn down with the last.
  host_delete(second);
  forget(second);
  EXPECT_NE(find_global("Shared"), nullptr);
  host_delete(first);
  forget(first);
  EXPECT_EQ(find_global("Shared"), nullptr) << "the last document tears the page globals down";
}

// The margins are settled at doc_start, not at create_global. One inch, 25.4 mm, becomes an offset
// of 300, so the page area is measured in 300ths of an inch.
TEST_F(DocumentGlobals, PageAreaAgainstTheDevice) {
  PrinterDescription d;
  d.minimum_mm[0] = 25.4;  // one inch the device cannot print on the left
  host_printer_describe(d);
  Status s = 0;
  Object* doc = paginated({item_flag(attr::pdf, 1)}, &s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  PageGlobals* g = globals(doc);
  EXPECT_EQ(g->offsets[0], 300);
  EXPECT_EQ(g->printable_width, g->page_width - 300) << "the device minimum wins over the style's none";
  EXPECT_EQ(g->minipages[0].width, g->printable_width);
  EXPECT_EQ(g->current_record, gendoc_data(doc)->record);

  // The one inch minimum is still set, so 30 mm leaves 4.6 mm, about 54 units.
  d.width_mm = 30;  // not an inch once the minimum is taken off
  host_printer_describe(d);
  // create_global still succeeds on the narrow device; the error comes when doc_start works out
  // the page area.
  Object* narrow = paginated({item_flag(attr::pdf, 1), item_text(attr::entry_destination, "Narrow")}, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(send(narrow, sel::doc_start, {item_text(attr::style, "Body")}), st::reported);
  EXPECT_NE(log_.find("M742"), std::string::npos);
  EXPECT_EQ(gendoc_data(narrow)->failed, 1);
}

}  // namespace
}  // namespace testing_support
