// configDest: host options from the report's page set-up, saved and put back;
// margins; table flags.
#include <functional>

#include "client_fixture.h"
#include "host/core/options.h"
#include "report/client_options.h"

using namespace testing_support;

namespace {
// Runs config_dest on small report models and checks what it does to the host options, the
// client's margins and its table flags. The helpers build the chain the client follows, from an
// object through its model to the report, its page set-up and its sections. Each changed option is
// saved in the client's list, and a later set-up or the client's end puts it back. Host options
// are shared by the whole process, so the fixture resets them on both sides of every test.
class PageSetupTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    host_options_reset();
  }
  void TearDown() override {
    // The base class goes first, so that any option changed while it tears down is covered by the
    // reset that follows.
    ClientTest::TearDown();
    host_options_reset();
  }
  // A model object whose report has the given page set-up and sections.
  ModelNode* report_object(ModelNode* setup, std::vector<ModelNode*> sections) {
    ModelNode* report = model_.node("report");
    // A null set-up leaves the key unset, whereas the section list is stored even when it is
    // empty. The tests need these as separate cases.
    if (setup) report->set(9, 18, setup);
    report->set(9, 48, sections);
    ModelNode* model = model_.node("model");
    model->set(7, 36, report);
    ModelNode* object = model_.node("object");
    object->set(5, 3, model);
    return object;
  }
  ModelNode* section(ModelNode* setup = nullptr) {
    ModelNode* s = model_.node("section");
    // A section can carry a page set-up of its own under (55, 27), apart from the one the report
    // has under (9, 18).
    if (setup) s->set(55, 27, setup);
    return s;
  }
  ModelNode* text_value(const char* text) {
    ModelNode* n = model_.node(text);
    n->set(104, 14, std::string(text));
    return n;
  }
  // A page header whose one text element holds runs of these kinds.
  ModelNode* header(std::vector<const char*> kinds) {
    std::vector<ModelNode*> runs;
    for (const char* k : kinds) {
      ModelNode* r = model_.node(k);
      r->set(61, 51, std::string(k));
      runs.push_back(r);
    }
    // The image stands before the text, so the search has to pass over elements of another kind.
    // The text's kind is written in capitals to show that case does not matter.
    ModelNode* other = model_.node("image");
    other->set(99, 22, std::string("Image"));
    ModelNode* text = model_.node("text");
    text->set(99, 22, std::string("TEXT")).set(106, 16, runs);
    ModelNode* element = model_.node("header");
    element->set(33, 16, std::vector<ModelNode*>{other, text});
    return element;
  }
  Status config(ModelNode* object) {
    AttributeItem o = item_of(attr::positional, ty::v64), table = item_of(attr::positional, ty::v64);
    o.v.ptr = model_.ref(object);
    table.v.ptr = const_cast<void**>(model_.table());
    return send(client(), sel::config_dest, o, table);
  }
  static std::string option(const char* name) {
    std::string v;
    return failed(xoptcgt(name, &v)) ? "<none>" : v;
  }
};

TEST_F(PageSetupTest, WithoutAPageSetupNumberAndDateGoOffUntilTheEnd) {
  // Neither the report nor its sections have a set-up, yet this is a success: NUMBER and DATE are
  // switched off and take two places in the save list.
  ASSERT_EQ(config(report_object(nullptr, {section(), section()})), 0);
  EXPECT_FALSE(host_option_on("NUMBER"));
  EXPECT_FALSE(host_option_on("DATE"));
  EXPECT_EQ(data()->option_count, 2);
  // A second call finds no page set-up either: nothing is restored, and the
  // options already off are not recorded again.
  ASSERT_EQ(config(report_object(nullptr, {section()})), 0);
  EXPECT_EQ(data()->option_count, 2);
  // The client's end puts them back.
  host_delete(client_);
  // The client is already deleted, so the fixture must not keep a pointer to it.
  client_ = nullptr;
  EXPECT_TRUE(host_option_on("NUMBER"));
  EXPECT_TRUE(host_option_on("DATE"));
}

TEST_F(PageSetupTest, WithoutSectionsOnlyTheMarginsAreCleared) {
  ModelNode* setup = model_.node("setup");
  // The key (53, 35) is the left margin, slot 0. With no sections the report's own set-up is used,
  // and the next call without any set-up must clear that margin again.
  setup->set(53, 35, text_value("1in"));
  ASSERT_EQ(config(report_object(setup, {})), 0);
  ASSERT_TRUE(data()->margins[0].set);
  EXPECT_EQ(data()->option_count, 2) << "NUMBER and DATE";
  ASSERT_EQ(config(report_object(nullptr, {})), 0);
  EXPECT_FALSE(data()->margins[0].set);
  EXPECT_EQ(data()->option_count, 2) << "nothing restored, nothing recorded";
  EXPECT_FALSE(host_option_on("NUMBER"));
}

TEST_F(PageSetupTest, PageSetUpsSetOptionsMarginsAndTableFlags) {
  // NUMBER goes on for a page-number run in the header, in any case of letters, or for a first
  // page number. First page 5 also sets PAGENO and changes the table flags from 40 to 24. The
  // paper sizes are written from the parsed lengths, so "11 in" comes out as '11in'. If the width
  // is zero or no length, the height is not used alone: the option stays unset.
  struct Case {
    const char* name;
    std::function<void(ModelNode*)> fill;
    bool number, date;
    std::string pageno, papersize, orientation;
    int32_t table_flags;
  } cases[] = {
      {"empty", [](ModelNode*) {}, false, false, "<none>", "<none>", "<none>", 40},
      {"page-number run", [this](ModelNode* s) { s->set(53, 70, std::vector<ModelNode*>{header({"PageNumber"})}); },
       true, false, "<none>", "<none>", "<none>", 40},
      {"both runs", [this](ModelNode* s) { s->set(53, 70, std::vector<ModelNode*>{header({"Date", "pagenumber"})}); },
       true, true, "<none>", "<none>", "<none>", 40},
      {"first page 5", [](ModelNode* s) { s->set(53, 13, int32_t{5}).set(53, 15, std::string("Page")); }, true, false,
       "5", "<none>", "<none>", 24},
      {"paper name and orientation",
       [](ModelNode* s) { s->set(53, 44, std::string("A4")).set(53, 38, std::string("LANDSCAPE")); }, false, false,
       "<none>", "A4", "LANDSCAPE", 40},
      {"paper sizes",
       [this](ModelNode* s) { s->set(53, 31, text_value("8.5in")).set(53, 14, text_value("11 in")); }, false, false,
       "<none>", "('8.5in' '11in')", "<none>", 40},
      // Model texts never reach the option: a width that is no length sets nothing.
      {"paper size text that is no length",
       [this](ModelNode* s) { s->set(53, 31, text_value("8in' '1in') (x")).set(53, 14, text_value("11in")); }, false,
       false, "<none>", "<none>", "<none>", 40},
      {"a zero width", [this](ModelNode* s) { s->set(53, 31, text_value("0in")).set(53, 14, text_value("11in")); },
       false, false, "<none>", "<none>", "<none>", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_options_reset();
    ModelNode* setup = model_.node("setup");
    c.fill(setup);
    // The one section has no set-up, so the report's applies.
    ASSERT_EQ(config(report_object(setup, {section()})), 0);
    EXPECT_EQ(host_option_on("NUMBER"), c.number);
    EXPECT_EQ(host_option_on("DATE"), c.date);
    EXPECT_EQ(option("PAGENO"), c.pageno);
    EXPECT_EQ(option("PAPERSIZE"), c.papersize);
    EXPECT_EQ(option("ORIENTATION"), c.orientation);
    EXPECT_EQ(data()->table_flags, c.table_flags);
    // The next set-up first puts back what this one changed.
    ASSERT_EQ(client_restore_options(data()), 0);
    EXPECT_TRUE(host_option_on("NUMBER"));
    EXPECT_TRUE(host_option_on("DATE"));
    EXPECT_EQ(option("PAPERSIZE"), c.papersize == "<none>" ? "<none>" : "LETTER");
  }
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

// The second set-up comes from a section and names just the paper size. Orientation and page
// number must still go back to PORTRAIT and 1, which happens only if the saved options are
// restored before the new ones are applied.
TEST_F(PageSetupTest, ASecondSetUpRestoresTheFirstsOptionsFirst) {
  ModelNode* first = model_.node("first");
  first->set(53, 38, std::string("LANDSCAPE")).set(53, 13, int32_t{3});
  ASSERT_EQ(config(report_object(first, {})), 0);
  EXPECT_EQ(option("ORIENTATION"), "LANDSCAPE");
  ModelNode* second = model_.node("second");
  second->set(53, 44, std::string("A4"));
  ASSERT_EQ(config(report_object(nullptr, {section(second)})), 0);
  EXPECT_EQ(option("ORIENTATION"), "PORTRAIT");
  EXPECT_EQ(option("PAGENO"), "1");
  EXPECT_EQ(option("PAPERSIZE"), "A4");
}

TEST_F(PageSetupTest, MarginsAreParsedLengths) {
  ModelNode* setup = model_.node("setup");
  setup->set(53, 35, text_value("0.5in")).set(53, 73, text_value("2cm"));
  ASSERT_EQ(config(report_object(setup, {})), 0);
  // The items ask for left, right, top and bottom in that order. A margin that was not given comes
  // back as a null pointer, so each has to be tested before use.
  AttributeItem margins[4] = {item_of(attr::margin_left, ty::v64), item_of(attr::margin_right, ty::v64),
                              item_of(attr::margin_top, ty::v64), item_of(attr::margin_bottom, ty::v64)};
  ASSERT_EQ(send(client(), sel::get_attrs, std::span<AttributeItem>(margins)), 0);
  ASSERT_NE(margins[0].v.ptr, nullptr);
  EXPECT_EQ(margins[1].v.ptr, nullptr);
  EXPECT_EQ(margins[2].v.ptr, nullptr);
  ASSERT_NE(margins[3].v.ptr, nullptr);
  EXPECT_DOUBLE_EQ(static_cast<StyleAttribute*>(margins[0].v.ptr)->value.dimension.value, 0.5);
  EXPECT_EQ(static_cast<StyleAttribute*>(margins[0].v.ptr)->value.dimension.unit, 2);
  // The 2cm margin keeps its number in its own unit; it is not converted to inches.
  EXPECT_DOUBLE_EQ(static_cast<StyleAttribute*>(margins[3].v.ptr)->value.dimension.value, 2);

  ModelNode* bad = model_.node("bad");
  bad->set(53, 24, text_value("wide"));
  EXPECT_NE(config(report_object(bad, {})), 0) << "a margin that is no length fails the set-up";
}

TEST_F(PageSetupTest, OnlyOptionsThatCanBePutBackExactlyAreChanged) {
  // Called for its effect: the client has to exist before data() is read.
  client();
  ClientData* d = data();
  // A text option read as a number cannot be saved as one.
  EXPECT_EQ(client_set_number_option(d, "ORIENTATION", 0), 0);
  EXPECT_EQ(d->option_count, 0);
  EXPECT_EQ(option("ORIENTATION"), "<none>");
  // A full save list changes nothing more.
  for (int32_t i = 0; i < kSavedOptions; ++i) ASSERT_EQ(client_set_number_option(d, "PAGENO", 100 + i), 0);
  EXPECT_EQ(d->option_count, kSavedOptions);
  EXPECT_EQ(client_set_number_option(d, "PAGENO", 7), 0);
  EXPECT_EQ(option("PAGENO"), "114");
  EXPECT_EQ(client_restore_options(d), 0);
  EXPECT_EQ(d->option_count, 0);
}

}  // namespace
