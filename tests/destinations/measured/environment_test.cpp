// The measured form of styles: sizes in twips, colours and fonts numbered
// once per document (announced the first time), images read once into
// memory streams named by checked references, and the page's header
// position.
#include <filesystem>
#include <fstream>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/measured/adapter/oda.h"
#include "destinations/measured/document/environment.h"
#include "destinations/measured/document/measured_tables.h"
#include "host/core/options.h"
#include "tests/destinations/measured/measured_fixture.h"

using namespace testing_support;

namespace {

class MeasuredEnvironment : public MeasuredFileTest {};

// Halves go up, towards the larger number, so 10.5 gives 11 but -10.5 gives -10. An inch is 1440
// twips, and so are 72.27 points. A percentage has no size in twips and gives back the last
// argument, here -1.
TEST(MeasuredSizes, TwipsAreRoundedHalvesUpAndRulesAreCapped) {
  constexpr int32_t kPlain = 0, kPoints = 1, kInches = 2, kPercent = 5;
  const struct {
    double value;
    int32_t unit;
    int32_t twips;
  } kCases[] = {{10.5, kPlain, 11}, {10.4, kPlain, 10}, {1, kInches, 1440}, {72.27, kPoints, 1440},
                {50, kPercent, -1}, {-10.5, kPlain, -10}};
  for (const auto& c : kCases) EXPECT_EQ(rtf_round_twips(c.value, c.unit, -1), c.twips) << c.value;
  const AttributeItem border = item_i32(attr::name, 300);
  // The same 300 is capped at 240 for the border width and spacing but kept for the top border's
  // own width, so the cap depends on the slot and not on the value.
  EXPECT_EQ(meas_slot_twips(border, envslot::border_width), 240);
  EXPECT_EQ(meas_slot_twips(border, envslot::border_spacing), 240);
  EXPECT_EQ(meas_slot_twips(border, envslot::border_top_width), 300);
  EXPECT_EQ(meas_slot_twips(item_of(attr::name, 0), envslot::width), 0) << "unset";
}

// With a top margin of 360 or more the position is margin plus offset: 1000 and 360 give 1360, 360
// and 360 give 720. The smaller margins, 200 and 0, do not give the sum.
TEST(MeasuredPages, TheHeaderPositionMakesAnInch) {
  const struct {
    int32_t top, offset, position;
  } kCases[] = {{200, 360, 360}, {1000, 360, 1360}, {0, 0, 720}, {360, 360, 720}};
  for (const auto& c : kCases) EXPECT_EQ(meas_header_position(c.top, c.offset), c.position) << c.top;
}

// A marker is a percent sign, an optional digit and z; without a digit it counts as 1, the error
// banner. The drop is the number of characters up to and including the z, so "abc%2z" gives 6. The
// first marker decides when there are two, and a doubled percent sign makes none.
TEST(MeasuredNotes, AMarkerMakesABannerUnlessItIsWrittenAfterAPercent) {
  const struct {
    const char* text;
    const char* banner;
    const char* content;
    size_t drop;
  } kCases[] = {{"Note", "", "", 0},
                {"%%1zNote", "", "", 0},
                {"abc%2zText", "WarnBanner", "WarnContent", 6},
                {"%zNote", "ErrorBanner", "ErrorContent", 2},
                {"%1zNote", "ErrorBanner", "ErrorContent", 3},
                {"%3zNote", "NoteBanner", "NoteContent", 3},
                {"x%4zNote %1z", "FatalBanner", "FatalContent", 4}};
  for (const auto& c : kCases) {
    const MeasBanner b = meas_note_banner(c.text);
    EXPECT_EQ(b.banner, c.banner) << c.text;
    EXPECT_EQ(b.content, c.content) << c.text;
    EXPECT_EQ(b.drop, c.drop) << c.text;
  }
}

TEST(MeasuredPages, TheHeaderOffsetIsGoneOnlyWhenBothOptionsAreZero) {
  // Options outlive a single test, so they are reset before the default of 360 is checked and
  // again at the end, to keep the zeros from later tests.
  host_options_reset();
  EXPECT_EQ(meas_header_offset(), 360);
  host_option_set("HEADERLINES", "0");
  EXPECT_EQ(meas_header_offset(), 360);
  host_option_set("HEADERSKIP", "0");
  EXPECT_EQ(meas_header_offset(), 0);
  host_options_reset();
}

TEST_F(MeasuredEnvironment, AColourIsAnnouncedOnceAcrossEnvironments) {
  ASSERT_NE(open_measured(), nullptr);
  // The document's start announces the sixteen base colours, so the first new colour gets 17.
  // Asking again for it gives 17 without a second event, which leaves 18 addcolor events in all.
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  EXPECT_EQ(meas_colour_index(data(), 0, 0, 255), 2) << "a base colour keeps its number";
  EXPECT_EQ(meas_colour_index(data(), 12, 34, 56), 17);
  EXPECT_EQ(meas_colour_index(data(), 12, 34, 56), 17);
  EXPECT_EQ(meas_colour_index(data(), 1, 2, 3), 18);
  const std::vector<std::string> colours = starts_of(close(), "addcolor");
  ASSERT_EQ(colours.size(), 18u);
  EXPECT_NE(colours[16].find("mode=3 rgb=12/34/56"), std::string::npos) << colours[16];
}

TEST_F(MeasuredEnvironment, AFontEntryIsNumberedOnceAndAnnouncedWithItsText) {
  ASSERT_NE(open_measured(), nullptr);
  // Only the first family of a list is used, and the generic name sans-serif becomes Arial. An
  // unknown family keeps its name with the neutral \fnil class, but loses its braces, which would
  // open or close a group in RTF.
  const std::string arial = meas_font_entry("Arial, Helvetica");
  EXPECT_EQ(arial, "\\fswiss\\fprq2\\fcharset0 Arial");
  EXPECT_EQ(meas_font_entry("Courier New"), "\\fmodern\\fprq1\\fcharset0 Courier New");
  EXPECT_EQ(meas_font_entry("sans-serif"), "\\fswiss\\fprq2\\fcharset0 Arial");
  EXPECT_EQ(meas_font_entry("Unknown}{x"), "\\fnil\\fprq0\\fcharset0 Unknownx");
  EXPECT_EQ(meas_font_index(data(), arial), 1);
  EXPECT_EQ(meas_font_index(data(), arial), 1);
  EXPECT_EQ(meas_font_index(data(), meas_font_entry("Times")), 2);
  // Three requests for an index give two events, since the second one for Arial finds the entry
  // already numbered.
  const std::vector<std::string> fonts = starts_of(close(), "addfont");
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_NE(fonts[0].find("mode=4"), std::string::npos) << fonts[0];
  EXPECT_NE(fonts[0].find("font=1"), std::string::npos) << fonts[0];
}

TEST_F(MeasuredEnvironment, ImagesAreReadOnceAndNamedByCheckedReferences) {
  const std::string png = (dir_ / "a.png").string(), gif = (dir_ / "a.gif").string();
  // The length of 8 is given for the PNG signature, whose bytes are followed by filler; the file
  // needs no real picture.
  std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "data";
  std::ofstream(gif, std::ios::binary) << "GIF89a....";
  ASSERT_NE(open_measured(), nullptr);
  const std::string escape = meas_image_escape(data(), png);
  ASSERT_EQ(escape.size(), 4 + kReferenceLength);
  EXPECT_EQ(escape.substr(0, 4), "\x03IP:");
  EXPECT_NE(meas_referenced(data(), escape.substr(4)), nullptr);
  // An equal escape means the same reference, so the second request did not make another stream.
  EXPECT_EQ(meas_image_escape(data(), png), escape) << "read once";
  EXPECT_EQ(meas_image_escape(data(), gif), "");
  EXPECT_EQ(meas_image_escape(data(), "http://example.com/a.png"), "");
  EXPECT_EQ(meas_image_escape(data(), (dir_ / "missing.png").string()), "");
  // The GIF, the web address and the missing file each log this message once, and the PNG adds
  // none.
  EXPECT_EQ(logged("neither PNG nor JPEG"), 3) << log_;
}

// A reference travels inside text, so text of the right shape must not be taken for one. None of
// the made-up strings, including one that is too short and one without hex digits, finds a stream;
// the reference made for a real stream leads back to that same stream.
TEST_F(MeasuredEnvironment, TextThatSpellsAReferenceNamesNothing) {
  ASSERT_NE(open_measured(), nullptr);
  const std::string real = meas_reference(data(), nullptr);
  EXPECT_EQ(real.size(), kReferenceLength);
  const char* const kForged[] = {"0000000000000000", "00000000FFFFFFFF", "0000000100005A17", "zzzzzzzzzzzzzzzz",
                                 "00000000"};
  for (const char* text : kForged) EXPECT_EQ(meas_referenced(data(), text), nullptr) << text;
  Object* stream = meas_hex_stream("xy");
  ASSERT_NE(stream, nullptr);
  const std::string named = meas_reference(data(), stream);
  EXPECT_EQ(meas_referenced(data(), named), stream);
}

}  // namespace
