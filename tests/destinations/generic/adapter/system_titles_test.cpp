// GENDOC.ODA system titles and footnotes: the container of one, two or four
// columns with the parts' widths, blank rows for skipped title lines,
// footnotes from the last line up, the side space beside the first line only,
// paragraph mode, and the answer item in every case.
#include <gtest/gtest.h>

#include <memory>

#include "adapter_fixture.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/adapter/title_reader.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/narrowing.h"
#include "host/services/title_store.h"
#include "host/services/titles.h"

using namespace testing_support;

namespace {

// The recording method is a plain function without access to the fixture, so its lines go into
// this shared list. The list outlives a test, which is why SetUp and each call empty it.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// Maps a selector to the status its recording method shall return; a selector that is absent
// answers 0. Entries stay until they are cleared, so one left behind would make later calls fail
// as well.
std::map<int32_t, Status>& failing() {
  static std::map<int32_t, Status> f;
  return f;
}

// Turns an item into text for the expected lines. A size passed by pointer is followed to its
// record: value 33 with unit 5 prints as 33%. The value is cut to a whole number, a null pointer
// prints as none, and an unlisted unit adds no suffix. The same attributes in another type go the
// ordinary way through item_value.
std::string value_of(const AttributeItem& it) {
  const bool sized = it.id == attr::style_width || it.id == attr::margin_left || it.id == attr::margin_right ||
                     it.id == attr::font_size;
  if (sized && it.type == ty::pointer) {
    if (!it.v.ptr) return "none";
    const auto* r = static_cast<const SizeRecord*>(it.v.ptr);
    const char* unit = r->unit == 5 ? "%" : r->unit == 4 ? "px" : r->unit == 1 ? "pt" : "";
    return std::to_string(static_cast<int>(r->value)) + unit;
  }
  if (it.type == ty::list) {
    // A list is written out recursively, each inner item with its id, as in [675=33% 273='L'].
    std::string out = "[";
    for (uint16_t i = 0; i < it.v.counted.len; ++i) {
      const AttributeItem& in = it.p.items[i];
      out += (i ? " " : "") + std::to_string(in.id) + "=" + value_of(in);
    }
    return out + "]";
  }
  return item_value(it);
}

// Stands in for each document method that is traced. It writes the selector's name and then
// id=value for each item; an id of 0 prints as nothing, hence forms such as ="100%". The line is
// stored before the status is looked up, so a call made to fail still shows in the trace.
Status record(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  std::string line(wobsels(selector));
  for (int32_t i = 0; i < count; ++i)
    line += " " + (items[i].id ? std::to_string(items[i].id) : std::string()) + "=" + value_of(items[i]);
  events().push_back(line);
  auto f = failing().find(selector);
  return f == failing().end() ? 0 : f->second;
}

void add_titles_package() {
  add_test_class({"TSYS", "ODA", "GENDOC.ODA", static_cast<int32_t>(sizeof(GenOdaData)),
                  {{sel::new_page, adapter_hook}, {sel::renew, adapter_hook}, {sel::make_dir, adapter_hook}}, {}});
  std::vector<TestMethod> methods = {{sel::new_, doc_new, 0}};
  // Only the selectors listed here leave a line in the events. If the adapter starts to send
  // another one, it has to be added before a test can see it.
  for (int32_t s : {sel::doc_start, sel::new_envmgr, sel::env_start, sel::env_end, sel::paragraph, sel::table_start,
                    sel::table_end, sel::colspec_start, sel::colspec, sel::colspec_end, sel::row_start, sel::row_end,
                    sel::cell_start, sel::cell_end, sel::format_cell, sel::format_text, sel::paragraph_start,
                    sel::paragraph_end, sel::format_paragraph})
    methods.push_back({s, record});
  // The offsets describe the layout of RecordingDocument by hand: a four-byte flag directly after
  // YolData, then the reference name of 300. A change to the fields of that struct must be
  // repeated here.
  const int32_t base = static_cast<int32_t>(sizeof(YolData));
  add_test_class({"TSYS", "DOCUMENT", "YOL.YOL", static_cast<int32_t>(sizeof(RecordingDocument)), methods,
                  {{attr::failed, base, attraccess::read_write, ty::i32, 0, 0, 0},
                   {attr::reference_name, base + 4, attraccess::read_write, ty::text, 300, 0, 0}}});
}

class SystemTitles : public AdapterTest {
 protected:
  // The order matters: the package has to be registered before an adapter of tsys can be made, and
  // the events are emptied last because starting the adapter already records some.
  void SetUp() override {
    AdapterTest::SetUp();
    host_title_store_reset();
    host_titles_reset();
    add_titles_package();
    failing().clear();
    adapter_ = started("tsys");
    events().clear();
  }
  void TearDown() override {
    // The adapter only borrows the page globals, which the fixture owns. The pointer is taken back
    // before the base teardown, so the adapter no longer refers to them there.
    if (adapter_) data(adapter_)->page_globals = nullptr;
    host_title_store_reset();
    host_titles_reset();
    AdapterTest::TearDown();
  }
  // Replaces the whole store and does not add to it. A failed ASSERT leaves only this helper, so
  // the test that called it would go on.
  void store(char kind, std::vector<std::pair<int32_t, TitleLineBuilder>> lines) {
    host_title_store_reset();
    for (auto& [number, line] : lines) ASSERT_EQ(line.store(kind, number), 0);
  }
  // Each call makes a new record and frees the one before, so the adapter's pointer must be set
  // again every time.
  void place(char horizontal, char vertical) {
    globals_ = std::make_unique<PageGlobals>();
    globals_->title_space_horizontal = horizontal;
    globals_->title_space_vertical = vertical;
    data(adapter_)->page_globals = globals_.get();
  }
  // Sends system_titles and reads the answer back from the same array. The answer item starts at
  // -1, so a count of 0 can be told from an item that was never written. It is read by its index
  // 1, so extra items must go in behind the first two.
  Status call(int32_t kind, std::vector<AttributeItem> more = {}, int32_t* written = nullptr) {
    events().clear();
    std::vector<AttributeItem> in = {item_i32(0, kind), item_i32(attr::titles_written, -1)};
    in.insert(in.end(), more.begin(), more.end());
    const Status s = wobmth(adapter_, nullptr, sel::system_titles, size32(in.size()), in.data());
    if (written) *written = in[1].v.i32;
    return s;
  }
  // The events without the style probe.
  static std::vector<std::string> written() {
    std::vector<std::string> out;
    for (const std::string& e : events())
      if (e.rfind("env_", 0) != 0) out.push_back(e);
    return out;
  }
  static std::vector<std::string> starting(std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& e : events())
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  Object* adapter_ = nullptr;
  std::unique_ptr<PageGlobals> globals_;
};

TEST_F(SystemTitles, OneLineOfThreePartsIsOneColumnWithWidths33And34And33) {
  store(titlestore::titles, {{1, TitleLineBuilder().justify('L').text("Left").justify('C').text("Mid").justify('R').text("Right")}});
  int32_t answer = 0;
  ASSERT_EQ(call(titlekind::titles, {}, &answer), 0);
  EXPECT_EQ(answer, 1);
  // The lines are compared as exact text, so the order of the items within a call counts too: the
  // first cell of a row has its text before the style, the later ones after it. The three widths
  // add up to 100.
  const std::vector<std::string> want = {
      "table_start 380=\"SysTitleAndFooterContainer\"",
      "colspec_start",
      "colspec =\"100%\" ='C' =20",
      "colspec_end",
      "row_start 1587=0",
      "cell_start 153=\"Left\" 380=\"SystemTitle\" 174=[675=33% 273='L']",
      "cell_end",
      "cell_start 380=\"SystemTitle\" 153=\"Mid\" 174=[675=34% 273='C']",
      "cell_end",
      "cell_start 380=\"SystemTitle\" 153=\"Right\" 174=[675=33% 273='R']",
      "cell_end",
      "row_end",
      "table_end",
      "paragraph",
  };
  EXPECT_EQ(written(), want);
  // The style element was asked for its justification first.
  ASSERT_FALSE(events().empty());
  EXPECT_EQ(events().front(), "env_start 425=1 380=\"SystemTitle\" 852=type0");
}

// Titles and the columns they lead to. The cells list mixes cell_start and format_cell lines in
// the order in which they are to stand after the test has merged them.
struct ColumnCase {
  const char* name;
  std::vector<std::pair<int32_t, TitleLineBuilder>> lines;
  std::vector<std::string> colspecs;
  std::vector<std::string> cells;  // cell_start and format_cell lines
};

// The widths and spans must fit the column grid. With 33, 17, 17 and 33 per cent, a centre part
// takes the two middle columns, 17 + 17 = 34, and a line with only a centre part spans all four.
// The second line there has no left part, so an empty cell of 33% holds its place. In the grid of
// two columns a lone left part spans both.
TEST_F(SystemTitles, TwoOrMoreLinesMixingSidesTakeTwoOrFourColumns) {
  const ColumnCase cases[] = {
      {"left and right without centre: two columns",
       {{1, TitleLineBuilder().justify('L').text("a").justify('R').text("b")}, {2, TitleLineBuilder().justify('L').text("c")}},
       {"colspec =\"50%\" ='C' =20", "colspec =\"50%\" ='C' =20"},
       {"cell_start 153=\"a\" 380=\"SystemTitle\" 174=[675=50% 273='L']",
        "cell_start 380=\"SystemTitle\" 153=\"b\" 174=[675=50% 273='R']",
        "cell_start 153=\"c\" 380=\"SystemTitle\" 174=[842=2 273='L']"}},
      {"a centre part with a side part: four columns, a lone centre spans all",
       {{1, TitleLineBuilder().justify('C').text("T")}, {2, TitleLineBuilder().justify('C').text("m").justify('R').text("r")}},
       {"colspec =\"33%\" ='C' =20", "colspec =\"17%\" ='C' =20", "colspec =\"17%\" ='C' =20",
        "colspec =\"33%\" ='C' =20"},
       {"cell_start 153=\"T\" 380=\"SystemTitle\" 174=[842=4 273='C']",
        "format_cell 380=\"SystemTitle\" 675=33% 845=1",
        "cell_start 153=\"m\" 380=\"SystemTitle\" 174=[675=34% 842=2 273='C']",
        "cell_start 380=\"SystemTitle\" 153=\"r\" 174=[675=33% 273='R']"}},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int32_t, TitleLineBuilder>> lines = c.lines;
    store(titlestore::titles, lines);
    ASSERT_EQ(call(titlekind::titles), 0);
    // The blank at the end of the prefix matters: without it colspec_start and colspec_end would
    // match as well.
    EXPECT_EQ(starting("colspec "), c.colspecs);
    std::vector<std::string> cells = starting("cell_start");
    // The events are gathered by kind, which loses their order between kinds. An empty cell is put
    // back at index 1, directly after the cell of the first title line. That suits these cases,
    // where at most one such cell occurs.
    for (const std::string& f : starting("format_cell")) cells.insert(cells.begin() + 1, f);
    EXPECT_EQ(cells, c.cells);
  }
}

TEST_F(SystemTitles, ASkippedTitleLineLeavesABlankRowOfOneSpace) {
  store(titlestore::titles, {{1, TitleLineBuilder().text("One")}, {3, TitleLineBuilder().text("Three")}});
  ASSERT_EQ(call(titlekind::titles), 0);
  const std::vector<std::string> want = {
      "table_start 380=\"SysTitleAndFooterContainer\"",
      "colspec_start",
      "colspec =\"100%\" ='C' =20",
      "colspec_end",
      "row_start 1587=0",
      "cell_start 153=\"One\" 380=\"SystemTitle\" 174=[273='C']",
      "cell_end",
      "row_end",
      "row_start 1587=0",
      "format_cell 842=1 577=\" \" 380=\"SystemTitle\"",
      "row_end",
      "row_start 1587=0",
      "cell_start 153=\"Three\" 380=\"SystemTitle\" 174=[273='C']",
      "cell_end",
      "row_end",
      "table_end",
      "paragraph",
  };
  EXPECT_EQ(written(), want);
}

TEST_F(SystemTitles, ReversedFootnotesComeFromTheLastLineUpWithEachLinesPartsInOrder) {
  store(titlestore::footnotes, {{1, TitleLineBuilder().justify('L').text("f1")},
                                {2, TitleLineBuilder().justify('L').text("a").justify('R').text("b")}});
  ASSERT_EQ(call(titlekind::footnotes, {item_i32(attr::reverse_order, 1)}), 0);
  std::vector<std::string> texts;
  for (const std::string& e : starting("cell_start")) texts.push_back(e.substr(0, e.find(" 174")));
  const std::vector<std::string> want = {"cell_start 153=\"a\" 380=\"SystemFooter\"",
                                         "cell_start 380=\"SystemFooter\" 153=\"b\"",
                                         "cell_start 153=\"f1\" 380=\"SystemFooter\""};
  EXPECT_EQ(texts, want);
  // Footnotes open with a paragraph and do not end with one.
  EXPECT_EQ(written().front(), "paragraph");
  EXPECT_EQ(written().back(), "table_end");
  // Footnote rows carry 1587=1 where title rows carry 0. There are two of them, one for each
  // stored line.
  EXPECT_EQ(starting("row_start"), std::vector<std::string>(2, "row_start 1587=1"));
}

struct SideCase {
  const char* name;
  char horizontal, vertical;
  int32_t kind;
  std::vector<std::pair<int32_t, TitleLineBuilder>> lines;
  std::vector<std::string> cells;  // cell_start lines, items only
};

// In the expected items 1799 is the space on the left and 1800 the one on the right. The placement
// picks the side, so a lone left part under R gets 1800=120px, while a lone centred part gets both
// so that it stays in the middle. Titles get the space only with placement T, and the second line
// of the first case gets none.
TEST_F(SystemTitles, SideSpaceGoesOnlyBesideTheFirstLineOnTheKeptSide) {
  const SideCase cases[] = {
      {"left part of the first line only", 'L', 'T', titlekind::titles,
       {{1, TitleLineBuilder().justify('L').text("a").justify('R').text("b")},
        {2, TitleLineBuilder().justify('L').text("c").justify('R').text("d")}},
       {"[1799=120px 675=50% 273='L']", "[675=50% 273='R']", "[675=50% 273='L']", "[675=50% 273='R']"}},
      {"a lone part gets it whatever its side", 'R', 'T', titlekind::titles,
       {{1, TitleLineBuilder().justify('L').text("a")}},
       {"[1800=120px 273='L']"}},
      {"a lone centred part gets both sides", 'L', 'T', titlekind::titles,
       {{1, TitleLineBuilder().justify('C').text("a")}},
       {"[1799=120px 1800=120px 273='C']"}},
      {"footnotes with the space kept at the top get none", 'L', 'T', titlekind::footnotes,
       {{1, TitleLineBuilder().justify('L').text("a")}},
       {"[273='L']"}},
      {"titles with the space kept at the bottom get none", 'L', 'B', titlekind::titles,
       {{1, TitleLineBuilder().justify('L').text("a")}},
       {"[273='L']"}},
      {"a centred placement keeps none", 'C', 'T', titlekind::titles,
       {{1, TitleLineBuilder().justify('C').text("a")}},
       {"[273='C']"}},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int32_t, TitleLineBuilder>> lines = c.lines;
    store(c.kind == titlekind::titles ? titlestore::titles : titlestore::footnotes, lines);
    place(c.horizontal, c.vertical);
    ASSERT_EQ(call(c.kind, {item_i32(attr::side_space, 120)}), 0);
    std::vector<std::string> items;
    // Skips the four characters of 174= and keeps the inner list, so that text and style do not
    // have to be repeated in the cases.
    for (const std::string& e : starting("cell_start")) items.push_back(e.substr(e.find("174=") + 4));
    EXPECT_EQ(items, c.cells);
  }
}

TEST_F(SystemTitles, ParagraphModeWithOneColumnWritesOneParagraphPerLineAndNoTable) {
  store(titlestore::titles, {{1, TitleLineBuilder().text("One")}, {3, TitleLineBuilder().text("Three")}});
  ASSERT_EQ(call(titlekind::titles, {item_i32(attr::paragraph_mode, 1)}), 0);
  const std::vector<std::string> want = {
      "paragraph_start 1587=0 153=\"One\" 380=\"SystemTitle\" 174=[273='C']",
      "paragraph_end",
      "format_paragraph 1587=0",
      "paragraph_start 1587=0 153=\"Three\" 380=\"SystemTitle\" 174=[273='C']",
      "paragraph_end",
  };
  EXPECT_EQ(written(), want);
}

TEST_F(SystemTitles, TheAnswerIsWrittenInEveryCase) {
  int32_t answer = -1;
  ASSERT_EQ(call(titlekind::titles, {}, &answer), 0);  // no titles at all
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(written(), std::vector<std::string>{});

  store(titlestore::titles, {{1, TitleLineBuilder().text("One")}});
  const Status broken = st::make(0x80122099u);
  // The failure comes at the first cell, when table and row are already open. The status must come
  // back unchanged, the answer must be 0 and not the initial -1, and no table_end may be sent
  // after the error.
  failing()[sel::cell_start] = broken;
  answer = -1;
  EXPECT_EQ(call(titlekind::titles, {}, &answer), broken);
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(starting("table_end").empty());
  // The list stays kept; the next call builds it again and writes it.
  failing().clear();
  ASSERT_EQ(call(titlekind::titles, {}, &answer), 0);
  EXPECT_EQ(answer, 1);
}

}  // namespace
