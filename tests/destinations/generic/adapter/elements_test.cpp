// GENDOC.ODA report elements: texts, lines and images of a report model
// written as document events through the session's real report client, and
// the report-element view that hands one element to its adapter. Every case
// also checks that the model's local frames, texts and references are given
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "destinations/oda/include/view.h"
#include "destinations/generic/include/adapter/title_reader.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "report/bi_client.h"
#include "report/quvyolbi.h"
#include "support/failure_loop.h"
#include "support/report_model.h"

namespace testing_support {
namespace {

namespace ea = element_access;

// ---- the output's data object: scalars by name ----

struct ScalarSet {
  // Whole items are kept rather than bare values, so a scalar brings its type along.
  std::map<std::string, AttributeItem> values;
};
ScalarSet& scalars() {
  static ScalarSet s;
  return s;
}

// Answers name and value items in one pass. A name item is remembered and the value items after it
// are looked up under that name, so one call can ask for several scalars, each name ahead of its
// value.
Status scalars_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string name;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::scalar_name) {
      Status s = 0;
      name = yolgstr_copy(fixture_strings(), static_cast<StringHandle>(items[i].v.ptr), &s);
    } else if (items[i].id == attr::scalar_value) {
      auto it = scalars().values.find(name);
      // Copies the whole item, so type and id are replaced as well: asked for "topSpace", the
      // caller gets an i32 of 6 with id 0. An unknown name leaves the item as it came, and the
      // call still succeeds.
      if (it != scalars().values.end()) items[i] = it->second;
    }
  }
  return 0;
}

// Gives the root view a setup that succeeds and does nothing, so an element view's setup can run
// without the real root view behind it.
Status quiet(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// A style double: what the adapter sets on it, and the alignment it exports.
std::vector<std::string>& style_sets() {
  // One "id=text" entry for each property set, in order, such as "1799=120px". The list grows
  // across calls, so a test clears it before each case.
  static std::vector<std::string> s;
  return s;
}
// The test writes the letter here before the run and style_export hands it to the adapter as the
// style's text alignment.
char& exported_align() {
  static char c = 0;
  return c;
}
Status style_set_property(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i) style_sets().push_back(std::to_string(items[i].id) + "=" + std::string(items[i].text_view()));
  return 0;
}
Status style_export(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i)
    if (items[i].id == attr::text_align) items[i].v.b = static_cast<int8_t>(exported_align());
  return 0;
}

void add_element_classes() {
  // The size of 16 leaves room for the i32 attribute registered at offset 0; the double's methods
  // keep their results in the statics above, not in the object.
  add_test_class({"TEMPLATE", "STYLE", "BASE.OBJECT", 16,
                  {{sel::set_property, style_set_property, 1}, {sel::export_style, style_export, 1}},
                  {{attr::tmpl_kind, 0, attraccess::read_write, ty::i32, 0, 0, 0}}});
  // A stand-in for the root view.
  add_test_class({"YOL", "VIEW", "BASE.OBJECT", static_cast<int32_t>(sizeof(ViewData)), {{sel::setup, quiet}}, {}});
  // Adds no methods of its own, so the tests exercise what it inherits from GENDOC.BIELEM_VIEW
  // under the TGEN package.
  add_test_class({"TGEN", "BIELEM_VIEW", "GENDOC.BIELEM_VIEW", static_cast<int32_t>(sizeof(ViewData)), {}, {}});
  add_test_class({"TGEN", "SCALARS", "BASE.OBJECT", 16, {{sel::scalar_get, scalars_get}}, {}});
}

// The reference travels in the pointer member of a v64 item with id 0, so the receiver knows it by
// position. The proxy table is passed in the same form.
AttributeItem model_item(ModelRef r) {
  AttributeItem it = item_of(0, ty::v64);
  it.v.ptr = r;
  return it;
}
AttributeItem letter(int16_t id, char c) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(c);
  return it;
}

// A session with an adapter, the report module and a client bound to a test
// model, set as the session's report client.
struct ElementWorld : AdapterWorld {
  void begin() {
    // stop() clears the test classes, so they are registered anew for each world.
    add_element_classes();
    start();
    host_register_module("quvyolbi", quvyolbi);
    // Needs the session's context and so comes after start(). The pool is the client's placement
    // and has to outlive it.
    pool = wmrpc(0, 1024, 0, session_->context);
    const AttributeItem placement = item_ptr(attr::pool, pool);
    // The client gets the model's own proxy table, so the real client code calls into the test
    // model wherever it would call a report.
    AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model.table())),
                             item_obj(attr::string_manager, strings_)};
    ASSERT_EQ(host_new_inst("BI", "GIXClient", &client, &placement, 2, extra), 0);
    // The adapter's element methods find the client through this reference in the control block,
    // not through an item of the call.
    obj_ref_link(&block_->report_client, client);
    // Comes last because started() already presents and initializes the adapter; it also clears
    // the trace of those calls.
    adapter_object = started();
  }
  void end() {
    // Unlinked before the client is deleted, so the control block does not keep a reference to a
    // deleted object. The check is there because a test may have unlinked the client itself.
    if (block_ && block_->report_client.object) obj_ref_unlink(&block_->report_client);
    if (client) host_delete(client);
    client = nullptr;
    stop();
    // Deleted last, after the client that was placed in it and the session whose context it was
    // created with.
    if (pool) xmpoold(pool);
    pool = nullptr;
  }

  ModelNode* run(std::string kind) {
    ModelNode* r = model.node(kind);
    r->set(ea::kRun, ea::kRunKind, kind);
    return r;
  }
  ModelNode* string_run(std::string text) {
    ModelNode* r = run("StringData");
    r->set(ea::kStringRun, ea::kModelString, std::move(text));
    return r;
  }
  ModelNode* element(std::string kind, std::vector<ModelNode*> runs = {}) {
    ModelNode* e = model.node(kind);
    e->set(ea::kVisual, ea::kKindName, kind);
    // The same runs are set behind the text and the line accessor. Which of them is read, or
    // whether the runs are read at all, therefore depends on the element's kind alone.
    e->set(ea::kTextRunsProxy, ea::kRunsEntry, runs);
    e->set(ea::kLineRunsProxy, ea::kRunsEntry, runs);
    return e;
  }

  // The element method with the element, the proxy and the placement items.
  Status gix(int32_t selector, ModelNode* e, std::vector<AttributeItem> more = {}) {
    // Cleared first, so doc() afterwards holds the events of this one call, even in a loop over
    // cases.
    trace_lines().clear();
    // The element and the proxy table are read by position and must stay in front; the placement
    // items follow and are told apart by id.
    std::vector<AttributeItem> in = {model_item(model.ref(e)), model_item(const_cast<void**>(model.table()))};
    in.insert(in.end(), more.begin(), more.end());
    return send(adapter_object, selector, std::span<AttributeItem>(in));
  }
  std::vector<std::string> doc() { return lines("doc"); }

  FixtureModel model;
  Pool* pool = nullptr;
  Object* client = nullptr;
  Object* adapter_object = nullptr;
};

class Elements : public ::testing::Test, public ElementWorld {
 protected:
  void SetUp() override { begin(); }
  void TearDown() override {
    // Checked before end(), so the counts show what the test's calls left open and not what the
    // teardown may give back. The checks run for failing walks as well, where a frame is most
    // easily left behind.
    EXPECT_EQ(model.frame_depth(), 0);
    EXPECT_EQ(model.misuses(), 0);
    EXPECT_EQ(model.unreleased_texts(), 0);
    if (HasFailure()) std::fprintf(stderr, "log:\n%s\ntrace:\n%s", log_.c_str(), joined().c_str());
    end();
  }
};

TEST_F(Elements, ATextOfAStringALineBreakAndAPageNumberIsOneParagraph) {
  ModelNode* breaks = run("ControlCharacter");
  breaks->set(ea::kControlRun, ea::kBreaksLine, 1);
  ModelNode* e = element("Text", {string_run("Total"), breaks, run("PageNumber"), run("PageCount")});
  // The two placement items reach the document as the list 174=[2]. The element has four runs, so
  // its string is marked 1780=1; the page runs become the texts {thispage} and {lastpage} behind a
  // control character and carry no such mark.
  ASSERT_EQ(gix(sel::gix_text, e, {letter(attr::horizontal_justify, 'C'), item_i32(attr::user_text, 1)}), 0);
  EXPECT_EQ(doc(), (std::vector<std::string>{
                       "doc paragraph_start 1830=null 174=[2]",
                       "doc format_text 153=\"Total\" 1780=1 1830=null",
                       "doc break_line",
                       "doc format_text 153=\"\x03{thispage}\" 1830=null",
                       "doc format_text 153=\"\x03{lastpage}\" 1830=null",
                       "doc paragraph_end",
                   }));
}

TEST_F(Elements, RunsByKind) {
  // kBreaksLine is left unset here, which is what makes this control character write nothing.
  ModelNode* no_break = run("ControlCharacter");
  ModelNode* inner = run("Span");
  inner->set(ea::kTextRunsProxy, ea::kRunsEntry, std::vector<ModelNode*>{string_run("a"), string_run("b")});
  // The span is read like an element of its own, so it needs a kind name that selects the text
  // accessor for its runs.
  inner->set(ea::kVisual, ea::kKindName, std::string("Text"));
  struct Case {
    const char* name;
    std::string kind;
    std::vector<ModelNode*> runs;
    std::vector<std::string> events;
  };
  // The mark 1780 follows the number of runs in the list, not the number written: "y" next to an
  // unknown run is still 1780=1, while the lone "x" gets 0. The picture has a run as well and
  // stays silent because of its kind.
  const Case cases[] = {
      {"a lone string run is not marked as one of several", "Text", {string_run("x")},
       {"doc format_text 153=\"x\" 1780=0 1830=null"}},
      {"a control character that does not break writes nothing", "Text", {no_break}, {}},
      {"a span's runs are the element's own", "Text", {inner},
       {"doc format_text 153=\"a\" 1780=1 1830=null", "doc format_text 153=\"b\" 1780=1 1830=null"}},
      {"an unknown run writes nothing", "Text", {run("Hyperlink"), string_run("y")},
       {"doc format_text 153=\"y\" 1780=1 1830=null"}},
      {"a label's runs come from its own accessor", "Label", {string_run("z")},
       {"doc format_text 153=\"z\" 1780=0 1830=null"}},
      {"an element of another letter has no runs", "Picture", {string_run("w")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gix_subelementlist writes the runs alone; the paragraph_start and paragraph_end around them
    // belong to gix_text.
    ASSERT_EQ(gix(sel::gix_subelementlist, element(c.kind, c.runs)), 0);
    EXPECT_EQ(doc(), c.events);
  }
}

TEST_F(Elements, ADateRunShowsItsParts) {
  struct Case {
    int32_t date;
    int32_t time;
    std::vector<std::string> events;
  };
  // With both flags the value passes through unchanged, its double space included. With one flag
  // it is taken apart: the date keeps weekday, month, day and year joined by single blanks, the
  // time keeps "22:15:30 CET". With neither flag there is no event at all.
  const Case cases[] = {
      {1, 1, {"doc format_text 153=\"Mon Dec  14 22:15:30 CET 2026\" 1830=null"}},
      {1, 0, {"doc format_text 153=\"Mon Dec 14 2026\" 1830=null"}},
      {0, 1, {"doc format_text 153=\"22:15:30 CET\" 1830=null"}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date) + "/" + std::to_string(c.time));
    ModelNode* date = run("Date");
    date->set(ea::kDateRun, ea::kShowsDate, c.date).set(ea::kDateRun, ea::kShowsTime, c.time);
    date->set(ea::kDateRun, ea::kDateValue, std::string("Mon Dec  14 22:15:30 CET 2026"));
    ASSERT_EQ(gix(sel::gix_subelementlist, element("Text", {date})), 0);
    EXPECT_EQ(doc(), c.events);
  }
}

// Without a value a date run writes the clock through the format its own
// pattern names, else through the host's DATETIME, DATE or TIME format.
TEST_F(Elements, ADateRunWithoutAValueWritesTheClock) {
  struct Case {
    int32_t date;
    int32_t time;
    const char* pattern;
    const char* shape;
  };
  // The clock moves, so the cases check a shape and not a value. A usable pattern wins over the
  // flags: "DATE9." drops the time although both flags are set. Blanks around the name, lower case
  // and a left-out width are accepted. In "BEST12." ten digits, a point and one decimal make up
  // the width of 12.
  const Case cases[] = {
      {1, 1, "", R"(\d\d[A-Z]{3}\d{4}:\d\d:\d\d)"},  // DATETIME's default width has no seconds
      {1, 0, "", R"(\d\d[A-Z]{3}\d\d)"},
      {0, 1, "", R"(\d\d:\d\d:\d\d)"},
      // The pattern's format takes the clock as its kind does: days, seconds
      // since midnight, or seconds.
      {1, 1, "DATE9.", R"(\d\d[A-Z]{3}\d{4})"},
      {1, 0, " time5. ", R"(\d\d:\d\d)"},
      {0, 1, "datetime", R"(\d\d[A-Z]{3}\d{4}:\d\d:\d\d)"},
      {1, 1, "BEST12.", R"(\d{10}(\.\d)?)"},
      // A pattern that names no format, or a width its format refuses: the flags choose.
      {1, 0, "NOSUCHFMT", R"(\d\d[A-Z]{3}\d\d)"},
      {1, 0, "DATE99.", R"(\d\d[A-Z]{3}\d\d)"},
      {0, 1, "TIME8.x", R"(\d\d:\d\d:\d\d)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date) + "/" + std::to_string(c.time) + " " + c.pattern);
    ModelNode* date = run("Date");
    date->set(ea::kDateRun, ea::kShowsDate, c.date).set(ea::kDateRun, ea::kShowsTime, c.time);
    // An empty pattern in the table means that the node gets no pattern at all.
    if (*c.pattern) date->set(ea::kDateRun, ea::kDatePattern, std::string(c.pattern));
    ASSERT_EQ(gix(sel::gix_subelementlist, element("Text", {date})), 0);
    const std::vector<std::string> events = doc();
    ASSERT_EQ(events.size(), 1u);
    // regex_match has to cover the whole line, so a wrong width or an additional item fails the
    // case.
    EXPECT_TRUE(std::regex_match(events[0], std::regex(std::string("doc format_text 153=\"") + c.shape +
                                                        "\" 1830=null")))
        << events[0];
  }
}

TEST_F(Elements, ALineIsOneEventWithTheElementsItems) {
  ASSERT_EQ(gix(sel::gix_line, element("Line"), {letter(attr::horizontal_justify, 'L'), item_i32(attr::ts, 4)}), 0);
  // A line gets no paragraph around it; its two placement items arrive as 174=[2].
  EXPECT_EQ(doc(), (std::vector<std::string>{"doc line 1830=null 174=[2]"}));
}

TEST_F(Elements, AnImageIsWrittenOnlyWithItsTagText) {
  int32_t prepared = 0;
  ModelNode* bare = element("Image");
  bare->set(ea::kImage, ea::kImageFirstText, std::string("logo.png"));
  // Counts the calls: the image is prepared once even though, without its second text, no event
  // follows. The preparation thus does not depend on the tag text.
  bare->set(ea::kImage, ea::kImagePrepare, NodeFn([&](std::span<const ModelValue>) {
              ++prepared;
              return ModelValue{};
            }));
  ASSERT_EQ(gix(sel::gix_image, bare), 0);
  EXPECT_TRUE(doc().empty());
  EXPECT_EQ(prepared, 1);

  ModelNode* tagged = element("Image");
  tagged->set(ea::kImage, ea::kImageFirstText, std::string("logo.png"));
  tagged->set(ea::kImage, ea::kImageSecondText, std::string("alt=\"Logo\""));
  ASSERT_EQ(gix(sel::gix_image, tagged, {item_i32(attr::ts, 2)}), 0);
  // The second text comes first in 696, then the separator character, then the first text.
  EXPECT_EQ(doc(), (std::vector<std::string>{
                       "doc format_paragraph 153=\"\" 696=\"alt=\"Logo\"\x03logo.png\" 1830=null 174=[1]"}));
}

TEST_F(Elements, AnImagesTextsAreCutToTheirBuffer) {
  ModelNode* e = element("Image");
  e->set(ea::kImage, ea::kImageFirstText, std::string(300, 'p'));
  e->set(ea::kImage, ea::kImageSecondText, std::string("t"));
  ASSERT_EQ(gix(sel::gix_image, e), 0);
  ASSERT_EQ(doc().size(), 1u);
  // The tag's one character, the separator and 253 characters of the name make 255 in all. The 300
  // characters are cut at the end, so the tag text survives whole.
  EXPECT_EQ(doc()[0], "doc format_paragraph 153=\"\" 696=\"t\x03" + std::string(253, 'p') + "\" 1830=null 174=[0]");
}

TEST_F(Elements, AFailingDocumentStopsTheWalkAndClosesEveryFrame) {
  // Makes the document fail in the middle of the paragraph. start() clears the answers, so the
  // entry does not reach the next test.
  document_answers()[sel::break_line] = st::make(0x80001234u);
  ModelNode* breaks = run("ControlCharacter");
  breaks->set(ea::kControlRun, ea::kBreaksLine, 1);
  EXPECT_EQ(gix(sel::gix_text, element("Text", {breaks, string_run("after")})), st::make(0x80001234u));
  // Neither the text after the break nor a paragraph_end is written: the status ends the walk at
  // once and is returned unchanged. TearDown then checks that the model's frames were closed all
  // the same.
  EXPECT_EQ(doc(), (std::vector<std::string>{"doc paragraph_start 1830=null 174=[0]", "doc break_line"}));
}

TEST_F(Elements, WithoutAReportClientNothingIsWritten) {
  obj_ref_unlink(&block_->report_client);
  // A session without a report client is not an error: the call answers 0 and the document hears
  // nothing.
  EXPECT_EQ(gix(sel::gix_text, element("Text", {string_run("x")})), 0);
  EXPECT_TRUE(doc().empty());
}

TEST_F(Elements, AStyledRunTakesTheJustificationItsFillAllowsAndTheSideSpaceOnceOnItsSide) {
  // A local object that the adapter only points to, which is why the pointer is set back to null
  // at the end of the test.
  PageGlobals globals{};
  globals.title_space_horizontal = 'L';
  data(adapter_object)->page_globals = &globals;
  struct Case {
    char fill;
    char align;
    std::vector<std::string> sets;
  };
  // With two runs, justifications appear once per run and the side space once in total. Fill 'H'
  // leaves out the horizontal setting 273, 'V' the vertical 274 and 'B' both. The space of 120 is
  // set as "120px" when the style's alignment is 'L', the side named in the page globals, so the
  // case aligned 'R' has none.
  const Case cases[] = {
      {0, 'L', {"1799=120px", "273=C", "274=T", "273=C", "274=T"}},
      {'B', 'L', {"1799=120px"}},
      {'H', 'R', {"274=T", "274=T"}},
      {'V', 'L', {"1799=120px", "273=C", "273=C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.fill ? c.fill : '-'));
    // Emptied for each case, since the list is shared and the expected sets are compared in full.
    style_sets().clear();
    exported_align() = c.align;
    ModelNode* e = element("Text", {string_run("a"), string_run("b")});
    ModelNode* rule = model.node("model style");
    rule->set(6, 18, std::string("{bogus=1\n}"));  // a style, nothing set by the client
    e->set(33, 14, rule);
    std::vector<AttributeItem> more = {letter(attr::horizontal_justify, 'C'), letter(attr::vertical_justify, 'T'),
                                       item_i32(attr::side_space, 120)};
    // No fill is expressed by leaving the item out, not by sending a zero letter.
    if (c.fill) more.push_back(letter(attr::fill, c.fill));
    ASSERT_EQ(gix(sel::gix_subelementlist, e, more), 0);
    EXPECT_EQ(style_sets(), c.sets);
  }
  data(adapter_object)->page_globals = nullptr;
}

// ---- grids and section titles ----

class SectionTitles : public Elements {
 protected:
  void TearDown() override {
    // sections points at current_, a member of this fixture, so it is taken back before the base
    // class deletes the client.
    client_data()->sections = nullptr;
    client_data()->section_count = 0;
    Elements::TearDown();
  }
  ClientData* client_data() {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("BI", "CLIENT", &cls), 0);
    // The global function is qualified because this member has the same name. The data is located
    // with the record of BI.CLIENT, although the object was created as a GIXClient.
    return ::client_data(client, cls);
  }
  ModelNode* text(std::string t) { return element("Text", {string_run(std::move(t))}); }
  // A header or footer: a grid of rows and columns holding the children in flow.
  ModelNode* block(int32_t rows, int32_t columns, std::vector<ModelNode*> children) {
    // Rows and columns sit on a layout node and the children on another, both hanging from the
    // block. The children get no constraint, so their cells follow from their order.
    ModelNode* layout = model.node("layout");
    layout->set(84, 8, rows).set(84, 10, columns);
    ModelNode* kids = model.node("children");
    kids->set(104, 3, children);
    ModelNode* b = model.node("block");
    b->set(ea::kTitleBlock, ea::kTitleLayout, layout).set(ea::kTitleBlock, ea::kTitleChildren, kids);
    return b;
  }
  ModelNode* section(std::string cls, ModelNode* header, ModelNode* footer, ModelNode* parent) {
    // Absent parts are left unset rather than set to null. The parent link is what the title walk
    // climbs, so a chain is built from the outermost section inward.
    ModelNode* s = model.node(cls);
    s->set(ea::kSectionTitles, ea::kClassName, cls);
    if (header) s->set(ea::kSectionTitles, ea::kHeader, header);
    if (footer) s->set(ea::kSectionTitles, ea::kFooter, footer);
    if (parent) s->set(ea::kSectionTitles, ea::kParent, parent);
    return s;
  }
  // The client renders inside this section.
  void current(ModelNode* innermost) {
    // Held in a member because the client keeps its address. The list has this one entry; the
    // enclosing sections are reached through their parent links.
    current_ = model.ref(innermost);
    client_data()->sections = &current_;
    client_data()->section_count = 1;
  }
  Status titles(int32_t kind, int32_t reverse, int32_t* written) {
    trace_lines().clear();
    // titles_written starts at -1, which neither answer would be, so a call that never sets it can
    // be noticed. The array is passed directly, so the answer can be read back from the second
    // item.
    AttributeItem in[] = {item_i32(0, kind), item_i32(attr::titles_written, -1),
                          item_i32(attr::reverse_order, reverse)};
    const Status s = wobmth(adapter_object, nullptr, sel::system_titles, 3, in);
    *written = in[1].v.i32;
    return s;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const std::string& l : doc())
      if (l.rfind("doc format_text", 0) == 0) out.push_back(l.substr(l.find('"')));
    return out;
  }
  ModelRef current_ = nullptr;
};

TEST_F(SectionTitles, NestedSectionsComeOutermostFirstOrInnermostFirstWhenReversed) {
  // The report's own header never appears in the expected texts: the walk writes the titles of the
  // sections below it.
  ModelNode* report = section("Report", block(1, 1, {text("report")}), nullptr, nullptr);
  ModelNode* outer = section("Section", block(1, 1, {text("outer")}), block(1, 1, {text("outer foot")}), report);
  ModelNode* middle = section("ByGroupSection", block(1, 1, {text("middle")}), nullptr, outer);
  current(section("Section", block(1, 1, {text("inner")}), block(1, 1, {text("inner foot")}), middle));
  struct Case {
    int32_t kind;
    int32_t reverse;
    std::vector<std::string> texts;
  };
  // The middle section has no footer and is passed over among the footnotes. Reversing changes the
  // order of the sections, not which of them are written.
  const Case cases[] = {
      {titlekind::titles, 0, {"\"outer\" 1780=0 1830=null", "\"middle\" 1780=0 1830=null", "\"inner\" 1780=0 1830=null"}},
      {titlekind::titles, 1, {"\"inner\" 1780=0 1830=null", "\"middle\" 1780=0 1830=null", "\"outer\" 1780=0 1830=null"}},
      {titlekind::footnotes, 0, {"\"outer foot\" 1780=0 1830=null", "\"inner foot\" 1780=0 1830=null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.reverse));
    int32_t written = -1;
    ASSERT_EQ(titles(c.kind, c.reverse, &written), 0);
    EXPECT_EQ(texts(), c.texts);
    // Stays 1 for two texts as well as for three, so it says that something was written and is not
    // a count.
    EXPECT_EQ(written, 1);
  }
}

TEST_F(SectionTitles, AOneColumnGridWritesItsCellsWithoutALayoutOfItsOwn) {
  current(section("Section", block(2, 1, {text("a"), text("b")}), nullptr, nullptr));
  int32_t written = -1;
  ASSERT_EQ(titles(titlekind::titles, 0, &written), 0);
  // Just one layout and one region are opened, those around the titles as a whole. The two cells
  // follow as plain paragraphs in row order.
  EXPECT_EQ(doc(), (std::vector<std::string>{
                       "doc layout_start 3081=3 373=1 273='L'",
                       "doc region 278=ptr",
                       "doc paragraph_start 1830=null 174=[6]",
                       "doc format_text 153=\"a\" 1780=0 1830=null",
                       "doc paragraph_end",
                       "doc paragraph_start 1830=null 174=[6]",
                       "doc format_text 153=\"b\" 1780=0 1830=null",
                       "doc paragraph_end",
                       "doc layout_end",
                   }));
}

TEST_F(SectionTitles, AGridCellHoldingATableWritesNothing) {
  ModelNode* table = model.node("table");
  table->set(ea::kVisual, ea::kKindName, std::string("Table"));
  ModelNode* t = text("t");
  for (auto [child, column] : {std::pair{t, 1}, {table, 2}}) {
    ModelNode* at = model.node("constraint");
    // Puts both children into row 1, the text in column 1 and the table in column 2, instead of
    // letting them flow.
    at->set(83, 46, 1).set(83, 38, column);
    child->set(ea::kVisual, ea::kConstraint, at);
  }
  current(section("Section", block(1, 2, {t, table}), nullptr, nullptr));
  int32_t written = -1;
  ASSERT_EQ(titles(titlekind::titles, 0, &written), 0);
  const std::vector<std::string> events = doc();
  ASSERT_GE(events.size(), 4u);
  // The events before this one open the surrounding layout and its region, so the grid's own
  // layout is third; 373=2 is its two columns. The comparison covers just the beginning of the
  // line and leaves later items open.
  EXPECT_EQ(events[2].rfind("doc layout_start 3081=1 2352=1 373=2", 0), 0u) << events[2];
  // Both cells open a region, the table's too; the empty cell keeps its place in the grid.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("doc region 1371=1", 0) == 0; }), 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"\"t\" 1780=0 1830=null"}));
  EXPECT_EQ(events.back(), "doc layout_end");
}

// ---- the report-element view ----

class ElementView : public Elements {
 protected:
  Object* view_for(ModelNode* e) {
    Object* data_object = nullptr;
    EXPECT_EQ(host_new_inst("tgen", "scalars", &data_object, nullptr), 0);
    // Recorded before the view, so the reverse deletion in stop() removes the view first and its
    // data object afterwards.
    made_.push_back(data_object);
    AttributeItem proxy = model_item(const_cast<void**>(model.table()));
    AttributeItem element_value = model_item(e ? model.ref(e) : nullptr);
    // Replaces the whole set, which is shared by the scalar objects, so the latest call decides
    // what a view reads. The names are those the view asks for: the proxy table, four placement
    // values and the element.
    scalars().values = {{"GIXSHandle", proxy}, {"just", letter(0, 'R')}, {"vJust", letter(0, 'B')},
                        {"fill", letter(0, 'H')}, {"topSpace", item_i32(0, 6)}, {"visualElement", element_value}};
    Object* v = nullptr;
    EXPECT_EQ(host_new_inst("tgen", "bielem_view", &v, nullptr), 0);
    if (!v) return nullptr;
    made_.push_back(v);
    // Filled in by hand because the root view's setup does nothing here; the view's own setup
    // needs the adapter to write to, the data object to ask and the strings to resolve names with.
    data_of<ViewData>(v, v->cls)->adapter = adapter_object;
    data_of<ViewData>(v, v->cls)->interface_copy.data = data_object;
    data_of<ViewData>(v, v->cls)->interface_copy.string_manager = strings_;
    return v;
  }
};

TEST_F(ElementView, EachKindReachesItsAdaptersMethod) {
  struct Case {
    std::string kind;
    std::vector<std::string> events;
  };
  // Four placement scalars are offered. The text passes on four of them and the line three, hence
  // 174=[4] and 174=[3]. A table or a container succeeds without an event.
  const Case cases[] = {
      {"Text", {"doc paragraph_start 1830=null 174=[4]", "doc format_text 153=\"v\" 1780=0 1830=null",
                "doc paragraph_end"}},
      {"Line", {"doc line 1830=null 174=[3]"}},
      {"Table", {}},
      {"Container", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Object* v = view_for(element(c.kind, {string_run("v")}));
    ASSERT_NE(v, nullptr);
    // Creating the view may leave lines as well; the comparison starts at setup.
    trace_lines().clear();
    ASSERT_EQ(send(v, sel::setup), 0);
    EXPECT_EQ(doc(), c.events);
  }
}

TEST_F(ElementView, WithoutAnElementNothingIsWritten) {
  // The scalar visualElement is still there but holds a null reference, so the view has to check
  // the value and not just whether the name is known.
  Object* v = view_for(nullptr);
  ASSERT_NE(v, nullptr);
  trace_lines().clear();
  ASSERT_EQ(send(v, sel::setup), 0);
  EXPECT_TRUE(doc().empty());
}

// ---- the allocation-failure loop ----

struct LoopEnv : ElementWorld {
  // The adapter, client, model and data object are built here and not in element_view_life, so the
  // life under test is that of the view and its setup alone.
  LoopEnv() {
    begin();
    EXPECT_EQ(host_new_inst("tgen", "scalars", &data_object, nullptr), 0);
    made_.push_back(data_object);
    ModelNode* breaks = run("ControlCharacter");
    breaks->set(ea::kControlRun, ea::kBreaksLine, 1);
    // Mixes a string, a line break and a page number, so one setup runs through three kinds of
    // run.
    shown = element("Text", {string_run("Total"), breaks, run("PageNumber")});
    // The placement scalars are left out, so scalars_get returns their items as they came.
    scalars().values = {{"GIXSHandle", model_item(const_cast<void**>(model.table()))},
                        {"visualElement", model_item(model.ref(shown))}};
  }
  ~LoopEnv() { end(); }
  Object* data_object = nullptr;
  ModelNode* shown = nullptr;
};

Status element_view_life(LoopEnv& e) {
  return object_life("tgen", "bielem_view", {}, [&e](Object* v) {
    // The same three fields as in view_for; they must be filled after the view is created and
    // before setup is sent.
    auto* d = data_of<ViewData>(v, v->cls);
    d->adapter = e.adapter_object;
    d->interface_copy.data = e.data_object;
    d->interface_copy.string_manager = e.strings_;
    // Its status is the result of the life, so a failure inside setup gets back to the loop.
    return send(v, sel::setup);
  });
}

const FailureCase<LoopEnv> kLoopCases[] = {
    {"GENDOC.BIELEM_VIEW", element_view_life},
};
YOL_FAILURE_LOOP(ElementsLoop, LoopEnv, kLoopCases);

}  // namespace
}  // namespace testing_support
