// The system titles and footnotes reader: title-store lines of commands read
// into segments on output lines, with fonts, colours, heights, links and the
// by-group substitution; and the title store's own refusals.
#include <gtest/gtest.h>

#include "adapter_fixture.h"
#include "destinations/generic/adapter/graph_options.h"
#include "destinations/generic/include/adapter/title_reader.h"
#include "host/services/title_store.h"
#include "host/services/titles.h"

using namespace testing_support;

namespace {

// Puts title lines into the host's title store, has yolgettf turn them into a linked list of
// segments, and compares that list with what is expected. Both the title store and the title
// statements are host state outside the fixture, so they are reset before and after each test.
// read() frees the previous list before it fills list_ again, segments() flattens the list for
// comparison, and segment() reaches one node for its attributes. The last two tests leave the
// reader aside and call the colour resolver and the options block's initialiser directly.
class TitleReader : public AdapterTest {
 protected:
  void SetUp() override {
    AdapterTest::SetUp();
    host_title_store_reset();
    host_titles_reset();
    ASSERT_EQ(host_new_inst("base", "object", &owner_, nullptr), 0);
    made_.push_back(owner_);
  }
  void TearDown() override {
    // The list is released with the same owner it was read with, and before the base class takes
    // its session down.
    yolfretf(&list_, owner_);
    host_title_store_reset();
    host_titles_reset();
    AdapterTest::TearDown();
  }
  // Frees the earlier list first, so a test may call it repeatedly without leaking. The status is
  // returned rather than asserted because the refusal tests compare it. The letter 'C' passed here
  // is also the justification the tests expect for text without a justify command.
  Status read(int32_t kind, int32_t use_options = 0, Object* substitution = nullptr) {
    yolfretf(&list_, owner_);
    return yolgettf(kind, &list_, owner_, 'C', use_options, substitution);
  }
  // "line:state:J:text" per segment.
  std::vector<std::string> segments() const {
    std::vector<std::string> out;
    // A null list yields an empty vector. The text is built from text_length, so the comparison
    // doesn't depend on a terminator.
    for (const TitleNode* n = list_ ? list_->first : nullptr; n; n = n->next)
      out.push_back(std::to_string(n->output_line) + ":" + std::to_string(n->state) + ":" + n->justification + ":" +
                    std::string(n->text, static_cast<size_t>(n->text_length)));
    return out;
  }
  // Returns null when there is no list or the index lies past its end, so a test that dereferences
  // the result at once relies on the segment being there.
  const TitleNode* segment(size_t i) const {
    const TitleNode* n = list_ ? list_->first : nullptr;
    while (n && i--) n = n->next;
    return n;
  }

  Object* owner_ = nullptr;
  TitleList* list_ = nullptr;
};

struct LayoutCase {
  const char* name;
  int32_t kind;
  std::vector<TitleLineBuilder> lines;
  std::vector<std::string> segments;
  int32_t output_lines;
  // The largest number of separately placed segments on one output line. A segment that only
  // continues its neighbour isn't counted: "x" and "y" share a line in the attribute case, yet the
  // value is 1.
  int32_t widest;
};

TEST_F(TitleReader, SegmentsArePlacedOnOutputLinesByTheirJustification) {
  const LayoutCase cases[] = {
      {"left and right share a line", titlekind::titles,
       {TitleLineBuilder().justify('L').text("Left").justify('R').text("Right")},
       {"1:2:L:Left", "1:3:R:Right"}, 1, 2},
      {"two lefts take two lines", titlekind::titles,
       {TitleLineBuilder().justify('L').text("One").justify('L').text("Two")},
       {"1:2:L:One", "2:2:L:Two"}, 2, 1},
      {"a footnote's centred piece ends on the last line", titlekind::footnotes,
       {TitleLineBuilder().justify('L').text("A").justify('L').text("B").justify('C').text("Mid")},
       {"1:2:L:B", "2:2:L:A", "2:3:C:Mid"}, 2, 2},
      {"two pieces without a command between are one segment", titlekind::titles,
       {TitleLineBuilder().text("Sales ").text("Report")},
       {"1:2:C:Sales Report"}, 1, 1},
      {"a piece after an attribute starts a segment that continues its neighbour", titlekind::titles,
       {TitleLineBuilder().justify('R').text("x").bold().text("y")},
       {"1:2:R:x", "1:1:R:y"}, 1, 1},
      {"lines are numbered across the list", titlekind::titles,
       {TitleLineBuilder().text("First"), TitleLineBuilder().justify('L').text("a").justify('L').text("b")},
       {"1:2:C:First", "2:2:L:a", "3:2:L:b"}, 3, 1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_title_store_reset();
    const char kind = c.kind == titlekind::titles ? titlestore::titles : titlestore::footnotes;
    for (size_t i = 0; i < c.lines.size(); ++i) ASSERT_EQ(c.lines[i].store(kind, static_cast<int32_t>(i + 1)), 0);
    ASSERT_EQ(read(c.kind), 0);
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(segments(), c.segments);
    EXPECT_EQ(list_->output_lines, c.output_lines);
    EXPECT_EQ(list_->widest_line, c.widest);
  }
}

// Success without lines is a null list, not an empty one, so callers must test the pointer. The
// stored note shows that a line of another kind doesn't turn up among the footnotes.
TEST_F(TitleReader, NoLinesGiveNoList) {
  EXPECT_EQ(read(titlekind::titles), 0);
  EXPECT_EQ(list_, nullptr);
  ASSERT_EQ(TitleLineBuilder().text("Notes only").store(titlestore::notes, 1), 0);
  EXPECT_EQ(read(titlekind::footnotes), 0);
  EXPECT_EQ(list_, nullptr);
}

// Statements 1 and 3 leave a gap. Output lines close it up and run 1, 2, while title_line keeps
// the statement's own number, 3.
TEST_F(TitleReader, TitleStatementsAreLinesOfOnePiece) {
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Quarterly"), 0);
  ASSERT_EQ(host_title_set(TitleKind::title, 3, "Third"), 0);
  ASSERT_EQ(read(titlekind::titles), 0);
  EXPECT_EQ(segments(), (std::vector<std::string>{"1:2:C:Quarterly", "2:2:C:Third"}));
  EXPECT_EQ(segment(1)->title_line, 3);
}

// The colour is set once and holds across the change to right justification, so both segments of
// the first line are red. The second line starts without one, and colour_given is what tells a
// given colour from none.
TEST_F(TitleReader, AColourLastsToTheEndOfItsLine) {
  ASSERT_EQ(TitleLineBuilder().colour("red").text("a").justify('R').text("b").store(titlestore::titles, 1), 0);
  ASSERT_EQ(TitleLineBuilder().text("c").store(titlestore::titles, 2), 0);
  ASSERT_EQ(read(titlekind::titles), 0);
  ASSERT_EQ(segments().size(), 3u);
  EXPECT_EQ(std::string(segment(0)->colour.hex, 7), "#FF0000");
  EXPECT_EQ(std::string(segment(1)->colour.hex, 7), "#FF0000");
  EXPECT_EQ(segment(1)->colour_given, 1);
  EXPECT_EQ(segment(2)->colour_given, 0);
}

TEST_F(TitleReader, FontOptionsSetBoldItalicAndUnderline) {
  // The blanks before the slash aren't part of the name, so its length is 9, and the option
  // letters work in either case.
  ASSERT_EQ(TitleLineBuilder().font("Helvetica  /b/U").text("x").store(titlestore::titles, 1), 0);
  // No command stands between the two texts, so they form the single segment "yz" and the second
  // title is segment 1.
  ASSERT_EQ(TitleLineBuilder().font("Times/i").text("y").text("z").store(titlestore::titles, 2), 0);
  ASSERT_EQ(read(titlekind::titles), 0);
  const TitleNode* a = segment(0);
  EXPECT_EQ(std::string(a->font, static_cast<size_t>(a->font_length)), "Helvetica");
  EXPECT_EQ(a->bold, 1);
  EXPECT_EQ(a->underline, 1);
  EXPECT_EQ(a->italic, 0);
  const TitleNode* b = segment(1);
  EXPECT_EQ(std::string(b->font, static_cast<size_t>(b->font_length)), "Times");
  EXPECT_EQ(b->italic, 1);
  EXPECT_EQ(std::string(b->text, static_cast<size_t>(b->text_length)), "yz");
}

struct HeightCase {
  TitleLineBuilder line;
  int32_t use_options;
  double height;
  int32_t unit;
};

// Without a unit command the unit is 0; P gives 5, C gives 3 and L gives 8. Heights are kept as
// written unless the options are used: then 3 lines become 6, and 4 with a blank unit becomes 8 in
// unit 8.
TEST_F(TitleReader, HeightsTakeTheUnitOfTheirLetter) {
  const HeightCase cases[] = {
      {TitleLineBuilder().height(12).text("x"), 0, 12, 0},
      {TitleLineBuilder().height(12).unit('P').text("x"), 0, 12, 5},
      {TitleLineBuilder().height(2).unit('C').text("x"), 0, 2, 3},
      {TitleLineBuilder().height(3).unit('L').text("x"), 0, 3, 8},
      {TitleLineBuilder().height(3).unit('L').text("x"), 1, 6, 8},  // with the options a line unit doubles
      {TitleLineBuilder().height(4).unit(' ').text("x"), 1, 8, 8},   // a blank takes the default unit, lines
  };
  for (const HeightCase& c : cases) {
    host_title_store_reset();
    ASSERT_EQ(c.line.store(titlestore::titles, 1), 0);
    ASSERT_EQ(read(titlekind::titles, c.use_options), 0);
    ASSERT_NE(segment(0), nullptr);
    EXPECT_EQ(segment(0)->height, c.height);
    EXPECT_EQ(segment(0)->height_unit, c.unit);
  }
}

// A fresh options block has a blank colour and heights of -1, and neither may reach the segment as
// if the title had set it.
TEST_F(TitleReader, WithOptionsButNoGraphContextTheDefaultsAreAFreshBlocks) {
  ASSERT_EQ(TitleLineBuilder().text("plain").store(titlestore::titles, 1), 0);
  ASSERT_EQ(read(titlekind::titles, 1), 0);
  const TitleNode* n = segment(0);
  EXPECT_EQ(n->colour_given, 0);
  EXPECT_EQ(n->font_length, 0);
  EXPECT_EQ(n->height_given, 0);
}

// A long link is kept whole: it is not cut at a fixed field.
TEST_F(TitleReader, LinkTextIsKeptWhole) {
  const std::string url = "https://example.org/" + std::string(2000, 'q');
  // The address has 2020 characters and is stored as pieces of 1000 and 1020. Neighbouring link
  // pieces must be joined in order to give it back.
  ASSERT_EQ(TitleLineBuilder().link(url.substr(0, 1000)).link(url.substr(1000)).text("go").store(titlestore::titles, 1),
            0);
  ASSERT_EQ(read(titlekind::titles), 0);
  ASSERT_NE(segment(0)->link, nullptr);
  EXPECT_EQ(*segment(0)->link, url);
}

TEST_F(TitleReader, APieceThatRunsPastItsLineIsRefused) {
  // The store accepts this line, so the refusal comes from the reader, after "ok" has already
  // become a segment. A failed read can therefore leave a list that the caller still has to free.
  ASSERT_EQ(TitleLineBuilder().text("ok").raw('T', 1, 50).store(titlestore::titles, 1), 0);
  EXPECT_EQ(read(titlekind::titles), st::stream_unreadable);
  EXPECT_EQ(segments(), std::vector<std::string>{"1:2:C:ok"});  // what was read stays, and is freed
  // A negative number in the command ends in the same status as a piece that runs too far.
  ASSERT_EQ(TitleLineBuilder().raw('X', -4, 2).store(titlestore::titles, 1), 0);
  EXPECT_EQ(read(titlekind::titles), st::stream_unreadable);
}

TEST_F(TitleReader, SkippedCommandsAndTheirFollowersAreIgnored) {
  // The read succeeds and only the text after Q remains, so the T behind the D gives neither a
  // segment nor an error.
  ASSERT_EQ(TitleLineBuilder().raw('D').raw('T', 0, 99).raw('Q').text("kept").store(titlestore::titles, 1), 0);
  ASSERT_EQ(read(titlekind::titles), 0);
  EXPECT_EQ(segments(), std::vector<std::string>{"1:2:C:kept"});
}

// ---- the by-group substitution ----

inline Status bytitle(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Replaces the first "#byval1" of the item's text in place. A call without an item is refused,
  // and a text without the token is left as it is.
  if (count < 1) return st::bad_item;
  AttributeItem& it = items[0];
  std::string text(it.text_view());
  const size_t at = text.find("#byval1");
  if (at == std::string::npos) return 0;
  text.replace(at, 7, "Oslo and Bergen");
  // The token's 7 characters become 15, so the text grows by 8. The capacity must be checked
  // before the copy because the buffer belongs to the caller.
  if (text.size() > it.v.counted.cap) return st::make(0x80001111u);
  std::memcpy(const_cast<char*>(it.p.text), text.data(), text.size());
  // The new length has to be written back too, or the caller would go on using the old one and cut
  // the text short.
  it.v.counted.len = static_cast<uint16_t>(text.size());
  return 0;
}

TEST_F(TitleReader, ByGroupValuesAreSubstitutedIntoTextAndLinkPieces) {
  add_test_class({"TGEN", "BY_VIEW", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)), {{sel::bytitle, bytitle}}, {}});
  Object* by = nullptr;
  ASSERT_EQ(host_new_inst("tgen", "by_view", &by, nullptr), 0);
  made_.push_back(by);
  // Each piece holds one token, because the method replaces only the first it finds. The two text
  // pieces are substituted separately and still join into one segment.
  ASSERT_EQ(TitleLineBuilder().link("u?c=#byval1").text("City: #byval1").text(" (#byval1)").store(titlestore::titles, 1),
            0);
  ASSERT_EQ(read(titlekind::titles, 0, by), 0);
  EXPECT_EQ(segments(), std::vector<std::string>{"1:2:C:City: Oslo and Bergen (Oslo and Bergen)"});
  EXPECT_EQ(*segment(0)->link, "u?c=Oslo and Bergen");
}

// ---- colours ----

TEST_F(TitleReader, ColoursResolveThroughTheMapAndUnknownNamesAreBlack) {
  const std::pair<const char*, const char*> cases[] = {
      {"red", "#FF0000"}, {"CX10A0FF", "#10A0FF"}, {"nosuch", "#000000"}, {"", "#000000"}};
  for (auto [name, hex] : cases) {
    TitleColour c;
    ggclrst(name, &c);
    EXPECT_EQ(std::string(c.hex, 7), hex) << name;
    EXPECT_EQ(std::string(c.lead, 8), "        ");
  }
  GraphicsSubLibrary* anchor = host_graphics_sublibrary(host_current_context());
  ASSERT_NE(anchor, nullptr);
  // Map names are blank-padded to eight characters. BRAND leads to BLUE, which is then resolved in
  // its turn to #0000FF.
  anchor->colour_map.push_back({{'B', 'R', 'A', 'N', 'D', ' ', ' ', ' '}, {'B', 'L', 'U', 'E', ' ', ' ', ' ', ' '}});
  TitleColour c;
  ggclrst("BRAND", &c);
  EXPECT_EQ(std::string(c.hex, 7), "#0000FF");
  anchor->device_colours = 1;  // a device without colour draws black
  ggclrst("red", &c);
  EXPECT_EQ(std::string(c.hex, 7), "#000000");
}

TEST(GraphOptions, AFreshBlockHasNoNamesNoHeightsAndTheDefaultUnit) {
  gopt::GraphOptions block;
  block.context = nullptr;
  ggzinit(&block);
  EXPECT_EQ(std::string(block.title_colour, 8), "        ");
  EXPECT_EQ(block.title_height, -1);
  EXPECT_EQ(block.text_height, -1);
  // default_unit is an index into the letters, not a letter itself. Lines as the default is also
  // why a blank unit in the heights test comes out as lines.
  EXPECT_EQ(gopt::kUnitLetters[block.default_unit], 'L');
}

}  // namespace
