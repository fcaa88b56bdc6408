// MEASURED.DOC with the trace tagset: the colour table and page of the
// document's start, text and line breaks outside a cell, the measured values
// of the override block, the split and space sequences, inline functions,
// and graphs as hexadecimal text events.
#include <filesystem>
#include <fstream>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/core/options.h"
#include "tests/destinations/measured/measured_fixture.h"

using namespace testing_support;

namespace {

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class MeasuredDocument : public MeasuredFileTest {};

// Sends doc_start alone and reads the written trace back after the close, so the order in the file
// is what gets checked, not just the calls made.
TEST_F(MeasuredDocument, StartAnnouncesTheSixteenColoursThenThePageInTwips) {
  ASSERT_NE(open_measured(), nullptr);
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  const std::string text = close();
  const std::vector<std::string> colours = starts_of(text, "addcolor");
  ASSERT_EQ(colours.size(), 16u) << text;
  // The list is counted from zero here while colour numbers start at one, so colours[1], blue, is
  // the colour that meas_colour_index answers as 2.
  EXPECT_NE(colours[0].find("mode=3 rgb=0/0/0"), std::string::npos) << colours[0];
  EXPECT_NE(colours[1].find("mode=3 rgb=0/0/255"), std::string::npos) << colours[1];
  EXPECT_NE(colours[15].find("mode=3 rgb=192/192/192"), std::string::npos) << colours[15];
  // The colours come first, and the state is clear again for the page.
  EXPECT_EQ(text.rfind("addcolor", 0), 0u) << text;
  // Announcing a colour sets mode and rgb in the shared state. They must be back at zero before
  // doc_start runs, or the page event would still carry mode=3 and the last colour, 192/192/192.
  const std::vector<std::string> start = starts_of(text, "doc_start");
  ASSERT_EQ(start.size(), 1u) << text;
  EXPECT_NE(start.back().find("mode=0 rgb=0/0/0"), std::string::npos) << start.back();
}

// The page number is written as the event's value only when it is not the default start: PAGENO 1
// leaves no value at all, 5 gives value=5. The option is set before the document is opened.
TEST_F(MeasuredDocument, StartPageTextOnlyFromTwo) {
  const struct {
    const char* option;
    const char* value;
  } kCases[] = {{"1", ""}, {"5", "value=5"}};
  for (const auto& c : kCases) {
    host_option_set("PAGENO", c.option);
    ASSERT_NE(open_measured(), nullptr);
    ASSERT_EQ(call(sel::doc_start), 0) << log_;
    const std::vector<std::string> start = lines_of(close(), "doc_start");
    ASSERT_FALSE(start.empty());
    // An empty expected value stands for "no value= on the line", so it takes the second branch;
    // searching for an empty string would succeed on any line.
    if (*c.value) EXPECT_NE(start.back().find(c.value), std::string::npos) << start.back();
    else EXPECT_EQ(start.back().find("value="), std::string::npos) << start.back();
  }
}

// The expected sizes are computed again from the document's globals rather than written as
// numbers, so the test holds for whatever page the options give. The overrides hold the whole
// sheet: height is the text height plus top and bottom margins, width the text width plus left and
// right margins.
TEST_F(MeasuredDocument, StartMeasuresThePageIntoTheOverrideBlock) {
  ASSERT_NE(open_measured(), nullptr);
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  const MeasPage p = meas_page(meas_globals(doc_));
  const AttributeItem& height = data()->overrides[envslot::height];
  const AttributeItem& width = data()->overrides[envslot::width];
  // An id of attr::name is what marks an override slot as filled.
  EXPECT_EQ(height.id, attr::name);
  EXPECT_EQ(height.v.i32, p.height + p.top + p.bottom);
  EXPECT_EQ(width.v.i32, p.width + p.left + p.right);
  EXPECT_EQ(data()->overrides[envslot::margin_top].v.i32, p.top);
  EXPECT_EQ(data()->overrides[envslot::margin_left].v.i32, p.left);
}

// The second text carries end_line, so a line event is written before "def" and not after it;
// break_line then adds another one on its own.
TEST_F(MeasuredDocument, TextOutsideACellIsBodyTextAndAnEndOfLineComesFirst) {
  ASSERT_NE(open_measured(), nullptr);
  ASSERT_EQ(call(sel::put_string, {item_text(0, "abc")}), 0) << log_;
  ASSERT_EQ(call(sel::put_string, {item_text(0, "def"), item_i32(attr::end_line, 1)}), 0) << log_;
  ASSERT_EQ(call(sel::break_line), 0) << log_;
  const std::string text = close();
  const std::vector<std::string> body = lines_of(text, "bodytbl");
  ASSERT_EQ(body.size(), 4u) << text;  // each stands alone: its start and its finish
  EXPECT_NE(body[0].find("value=abc"), std::string::npos);
  // If no line event were written, find would give npos, the largest size, and the comparison
  // would fail as it should.
  EXPECT_LT(text.find("line "), text.find("value=def"));
  // Two line events, from end_line and from break_line, each with a start and a finish.
  EXPECT_EQ(lines_of(text, "line").size(), 4u) << text;
}

// No doc_start is sent here, because it fills page slots itself and would upset the count of
// marked slots below.
TEST_F(MeasuredDocument, SetMeasuredFillsTheFourteenSlotsMarkedAndIgnoresOthers) {
  ASSERT_NE(open_measured(), nullptr);
  AttributeItem just = item_of(attr::horizontal_justify, ty::byte);
  just.v.b = 'C';
  ASSERT_EQ(call(sel::set_measured, {item_i32(attr::height_alias, 15840), item_i32(691, 7), just,
                                     item_i32(attr::margin_bottom, 1440)}),
            0);
  EXPECT_EQ(data()->overrides[43].id, attr::name);
  // The slot takes over the type of the item given: the height stays a 32-bit number, while the
  // justification in slot 85 stays a single byte.
  EXPECT_EQ(data()->overrides[43].type, ty::i32);
  EXPECT_EQ(data()->overrides[43].v.i32, 15840);
  EXPECT_EQ(data()->overrides[85].type, ty::byte);
  EXPECT_EQ(data()->overrides[85].v.b, 'C');
  EXPECT_EQ(data()->overrides[47].v.i32, 1440);
  // Counting over the whole block also catches a value written to a wrong slot. Four items go in
  // and three slots are marked, as 691 has none.
  int32_t marked = 0;
  for (const AttributeItem& it : data()->overrides) marked += it.id == attr::name ? 1 : 0;
  EXPECT_EQ(marked, 3) << "691 is no measured id";
  // The fourteen ids and their slots.
  const std::pair<int16_t, int32_t> kSlots[] = {{273, 85}, {274, 87}, {427, 55}, {666, 56},  {675, 37},
                                                {690, 43}, {872, 42}, {874, 90}, {875, 91},  {954, 50},
                                                {1799, 44}, {1800, 45}, {1801, 46}, {1802, 47}};
  for (const auto& [id, slot] : kSlots) EXPECT_EQ(meas_override_slot(id), slot) << id;
  EXPECT_EQ(meas_override_slot(691), -1);
}

// The tagset names a state field in any case; a name of no field, or one
// that only begins like one, reads as empty.
TEST_F(MeasuredDocument, StateFieldsAreFoundInAnyCase) {
  ASSERT_NE(open_measured(), nullptr);
  MeasuredDocData* d = data();
  ASSERT_TRUE(d && d->state);
  // The values are put straight into the state, so the resolver is tested without running an
  // event. The fourth border, index 3, is the one read as the right border.
  d->state->mode = 7;
  d->state->presentation = -3;
  d->state->borders[3] = 2;
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"meas_mode", "7"}, {"MEAS_MODE", "7"}, {"Meas_Presentation", "-3"}, {"meas_border_RIGHT", "2"},
      {"meas_red", "0"}, {"meas_mod", ""},   {"meas_modes", ""},           {"meas~mode", ""}, {"xmeas_mode", ""}};
  for (const auto& [name, want] : kCases) {
    const char* text = nullptr;
    // Starting at -1 keeps a resolver that never sets the length from passing as an empty answer.
    // An unknown name is still answered with status 0, and only its zero length tells it apart.
    int32_t length = -1;
    ASSERT_EQ(meas_state_resolver(d, name.data(), size32(name.size()), &text, &length), 0) << name;
    EXPECT_EQ(std::string_view(text, static_cast<size_t>(length)), want) << name;
  }
}

// Both escapes are compared with an explicit length of two, the \x03 byte and one letter. The cell
// text writer turns the first, \x03n, into a line event.
TEST_F(MeasuredDocument, SplitAndSpaceAreEscapes) {
  ASSERT_NE(open_measured(), nullptr);
  AttributeItem out = item_of(0, ty::text);
  ASSERT_EQ(wobmth(doc_, nullptr, sel::get_split, 1, &out), 0);
  EXPECT_EQ(out.text_view(), std::string_view("\x03n", 2));
  ASSERT_EQ(wobmth(doc_, nullptr, sel::get_space, 1, &out), 0);
  EXPECT_EQ(out.text_view(), std::string_view("\x03_", 2));
}

// For super, the count before R is the length of the symbol name: 5 for SUPER and 11 for
// SUPERSUBOFF, with the argument "2" and a blank between them. Names match whole and in lower case
// only, so "supers" and "SUPER" come back unchanged and without their argument. The literals are
// split after \x03 because a digit following it would be read as part of the hex escape.
TEST(MeasuredFunctions, InlineFunctionsBecomeEscapes) {
  const struct {
    const char* name;
    const char* argument;
    std::string text;
  } kCases[] = {
      {"super", "2", "\x03" "5RSUPER2 \x03" "11RSUPERSUBOFF"},
      {"sub", "i", "\x03" "3RSUBi \x03" "11RSUPERSUBOFF"},
      {"sigma", "", "\x03" "3RSIGMA"},
      {"dagger", "", "\x03" "4RDAGGER"},
      {"pageof", "", "\x03" "RPAGEOF"},
      {"lastpage", "", "\x03" "RLASTPAGE"},
      {"thispage", "", "\x03" "RTHISPAGE"},
      {"supers", "2", "supers"},
      {"SUPER", "2", "SUPER"},
  };
  for (const auto& c : kCases) EXPECT_EQ(meas_function_text(c.name, c.argument), c.text) << c.name;
}

TEST_F(MeasuredDocument, FormatFunctionFillsTheGenericString) {
  ASSERT_NE(open_measured(), nullptr);
  GenString out{};
  ASSERT_EQ(call(sel::format_function, {item_text(attr::function_name, "super"),
                                        item_text(attr::function_argument, "2"),
                                        item_ptr(attr::function_result, &out)}),
            0);
  // The text is taken by its length, without relying on a terminating null.
  EXPECT_EQ(std::string(out.text, static_cast<size_t>(out.length)), "\x03" "5RSUPER2 \x03" "11RSUPERSUBOFF");
  // The string is given back to the document's pool, so this must happen while the document is
  // still open.
  free_gen_string(doc_->pool, &out);
}

// Case counts, so "png" falls back to QUVEMF, as do unknown and empty names. Trailing blanks do
// not count, and "PNG" padded to eight characters is still PNG whatever follows it.
TEST(MeasuredGraphs, DeviceNamesAreKeptOnlyExactly) {
  const struct {
    const char* given;
    const char* device;
  } kCases[] = {{"PNG", "PNG"},       {"png", "QUVEMF"},    {"JPEG    ", "JPEG"}, {"QUVEMF", "QUVEMF"},
                {"GIF", "QUVEMF"},    {"PNGX", "QUVEMF"},   {"", "QUVEMF"},     {"PNG     extra", "PNG"}};
  for (const auto& c : kCases) EXPECT_EQ(meas_graph_device(c.given), c.device) << c.given;
}

// A file of 100 bytes makes 200 hex digits, cut into one piece of 128 and a last one of 72.
TEST_F(MeasuredDocument, AGraphFileIsHexTextInPiecesOf128) {
  const std::string file = (dir_ / "g.png").string();
  std::ofstream(file, std::ios::binary) << std::string(100, '\xAB');
  ASSERT_NE(open_measured(), nullptr);
  ASSERT_EQ(call(sel::grseg, {item_text(attr::value_type, "PNG"), item_text(attr::graph_file, file)}), 0) << log_;
  EXPECT_EQ(data()->graphs, 1);
  const std::string text = close();
  const std::vector<std::string> pieces = lines_of(text, "bodytbl_pcr");
  ASSERT_EQ(pieces.size(), 4u) << text;  // two pieces, each a start and a finish
  const std::string hex128 = [] {
    std::string h;
    for (int i = 0; i < 64; ++i) h += "AB";
    return h;
  }();
  // The blank after the digits makes the match exact: a longer piece would have another digit
  // there. Entries 0 and 2 are the starts of the two pieces, 1 and 3 their finishes.
  EXPECT_NE(pieces[0].find("value=" + hex128 + " "), std::string::npos) << pieces[0];
  EXPECT_NE(pieces[2].find("value=" + hex128.substr(0, 72) + " "), std::string::npos) << pieces[2];
  const std::vector<std::string> graph = lines_of(text, "graph");
  ASSERT_EQ(graph.size(), 2u) << text;
  EXPECT_NE(graph[0].find("value=PNG"), std::string::npos) << graph[0];
  EXPECT_NE(graph[1].find("finish"), std::string::npos) << graph[1];
}

// A graph that cannot be drawn is no error to the caller: both calls answer 0, the first without a
// file and the second with a path that does not exist. The log names the device or the path, and
// no graph event is written, not even an empty one.
TEST_F(MeasuredDocument, AGraphThatCannotBeDrawnIsLoggedAndLeftOut) {
  ASSERT_NE(open_measured(), nullptr);
  ASSERT_EQ(call(sel::grseg, {item_text(attr::value_type, "JPEG")}), 0);
  ASSERT_EQ(call(sel::grseg, {item_text(attr::value_type, "PNG"), item_text(attr::graph_file, "/nonexistent/g.png")}),
            0);
  const std::string text = close();
  EXPECT_TRUE(lines_of(text, "graph").empty()) << text;
  EXPECT_NE(log_.find("JPEG"), std::string::npos) << log_;
  EXPECT_NE(log_.find("/nonexistent/g.png"), std::string::npos) << log_;
}

}  // namespace
