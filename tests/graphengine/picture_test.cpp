// Pictures the engine draws, checked by their properties: size, background
// at the corners, something drawn in each data area, ticks where zqscale
// puts them, the legend's swatches and one map area per mark on a drawn pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "subs/include/zbin.h"
#include "tests/graphengine/engine_fixture.h"

namespace {
using engine_test::Area;
using engine_test::EngineRun;
using engine_test::Layout;
using engine_test::Picture;

// Pixels compare as 0xRRGGBB. The same value stands for the blank background at the corners and
// for "nothing drawn" elsewhere, so a mark painted in pure white would count as not drawn.
constexpr uint32_t kWhite = 0xFFFFFF;

// The other tests lean on these numbers: X runs from 1 to 5 and Y from 2 to 8, which the tick test
// repeats by hand; Lo lies below Y and Hi above it in each row; G alternates between a and b,
// giving two groups. Five complete rows are why a plot with one mark per row counts 5 map areas.
// Change a row and those expectations must change too.
const std::string kXY = engine_test::data_file(
    {"X:N", "Y:N", "G:S", "Lo:N", "Hi:N"},
    {{"1", "2", "a", "1", "3"}, {"2", "4", "b", "3", "5"}, {"3", "3", "a", "2", "4"}, {"4", "8", "b", "6", "9"},
     {"5", "6", "a", "5", "7"}});

// The values zqscale gives for [low, high] with five intervals and the nice numbers 1, 2, 2.5, 5.
std::vector<double> zqscale_values(double low, double high) {
  // The 4 passed to zqscale is the length of this array, so the two must change together.
  const double nice[] = {1.0, 2.0, 2.5, 5.0};
  ScaleRecord s{};
  const int32_t k = zqscale(low, high, 5, 4, nice, &s, 'S', 'X');
  std::vector<double> out;
  // k is the index of the last tick, not the number of ticks: k intervals have k + 1 ends, hence
  // the <=. Each value is computed from low by a multiplication, so rounding does not build up
  // from tick to tick.
  for (int32_t i = 0; i <= k; ++i) out.push_back(s.low + i * s.increment);
  return out;
}

// One row of a test table: a graph body for view_file and the counts its picture must show.
// map_areas is the total over all plots of the graph, so two plots with a mark for each of five
// rows give 10.
struct Case {
  const char* name;
  std::string graph;
  size_t data_areas;
  int map_areas;  // -1: not counted
  size_t swatches;
};

// Checks a run that has already drawn, at the default size of 640 by 480. It returns void because
// the ASSERT macros leave the function with a plain return; that ends only this helper, and the
// calling test goes on with its next case.
void expect_picture(const EngineRun& run, const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_TRUE(engine_test::png_accepted(run.image()));
  Picture p;
  ASSERT_TRUE(run.picture(&p));
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 480);
  // The first corner is spelled std::pair so that the element type of the list can be deduced; the
  // other braces then take that type. The far corners use width - 1 and height - 1 because pixels
  // count from 0.
  for (auto [x, y] : {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}})
    EXPECT_EQ(p.at(x, y), kWhite) << x << "," << y;
  const Layout layout = run.layout();
  // The count comes before the loop, since a layout with no data areas would pass the loop without
  // checking anything.
  ASSERT_EQ(layout.areas.size(), c.data_areas);
  for (const auto& a : layout.areas) EXPECT_TRUE(p.drawn_in(a.x, a.y, a.w, a.h, kWhite));
  const std::vector<Area> areas = run.areas();
  // A count of -1 skips only this comparison; the areas that do exist are still checked below.
  if (c.map_areas >= 0) {
    EXPECT_EQ(static_cast<int>(areas.size()), c.map_areas);
  }
  for (const Area& a : areas) {
    // A line's end vertex may fall a rounding beyond its last drawn pixel.
    EXPECT_TRUE(p.drawn_near(a.cx(), a.cy(), 1, kWhite)) << a.title;
    // The title is the mark's tip, so an area without one would be a mark that says nothing when
    // pointed at.
    EXPECT_FALSE(a.title.empty());
  }
  // A swatch is sampled at its middle, with the fraction cut off, so its border alone is not
  // enough to pass.
  EXPECT_EQ(layout.swatches.size(), c.swatches);
  for (const auto& s : layout.swatches)
    EXPECT_NE(p.at(static_cast<int>(s.x + s.w / 2), static_cast<int>(s.y + s.h / 2)), kWhite);
}

TEST(EnginePicture, EachPlotLayoutAndPart) {
  // The map counts follow the rows, not the shapes: the bar chart has two categories but 5 areas,
  // one per row. The band, the fringe and the parametric line add none, so the last two show just
  // the 5 of their scatter. Swatches count legend entries: the groups a and b in one case, the
  // plots a and b in the other.
  const Case cases[] = {
      {"scatter", "<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>", 1, 5, 0},
      {"scatter groups and legend",
       "<StatLayoutOverlay><StatScatter name=\"s\" xvar=\"X\" yvar=\"Y\" groupvar=\"G\"/></StatLayoutOverlay>"
       "<StatDiscreteLegend graphname=\"s\" title=\"Group\"/>",
       1, 5, 2},
      {"series with markers", "<StatLayoutOverlay><StatSeries xvar=\"X\" yvar=\"Y\" markers=\"true\"/></StatLayoutOverlay>", 1, 5, 0},
      {"step", "<StatLayoutOverlay><StatStep xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>", 1, 5, 0},
      {"needle", "<StatLayoutOverlay><StatNeedle xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>", 1, 5, 0},
      {"bar of categories", "<StatLayoutOverlay><StatBar xvar=\"G\" yvar=\"Y\"/></StatLayoutOverlay>", 1, 5, 0},
      {"histogram", "<StatLayoutOverlay><StatHistogram xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>", 1, 5, 0},
      {"band", "<StatLayoutOverlay><StatBand xvar=\"X\" yuppervar=\"Hi\" ylowervar=\"Lo\"/></StatLayoutOverlay>", 1, 0, 0},
      {"fringe over a scatter",
       "<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/><StatFringe xvar=\"X\"/></StatLayoutOverlay>", 1, 5, 0},
      {"parametric line",
       "<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/><StatLineParm slope=\"1\" yintercept=\"0\"/></StatLayoutOverlay>", 1, 5, 0},
      {"log axis",
       "<StatLayoutOverlay><StatAxis type=\"Y\" scale=\"log\" label=\"Y\"/><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>", 1, 5, 0},
      {"gridded two by one",
       "<StatLayoutGridded columns=\"2\"><StatScatter xvar=\"X\" yvar=\"Y\"/><StatSeries xvar=\"X\" yvar=\"Y\"/></StatLayoutGridded>",
       2, 10, 0},
      {"gridded with weights",
       "<StatLayoutGridded rows=\"2\" rowweight=\"(0.3 0.7)\"><StatLayoutOverlay><StatBar xvar=\"G\" yvar=\"Y\"/></StatLayoutOverlay>"
       "<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay></StatLayoutGridded>",
       2, 10, 0},
      {"lattice cells",
       "<StatLayoutLattice columns=\"2\"><StatLayoutCell><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutCell>"
       "<StatLayoutCell><StatNeedle xvar=\"X\" yvar=\"Y\"/></StatLayoutCell></StatLayoutLattice>",
       2, 10, 0},
      {"titles, footnote and legend",
       "<StatTitle><StatEntryString textvalue=\"A title\"/></StatTitle>"
       "<StatLayoutOverlay><StatScatter name=\"a\" xvar=\"X\" yvar=\"Y\"/><StatSeries name=\"b\" xvar=\"X\" yvar=\"Hi\"/></StatLayoutOverlay>"
       "<StatDiscreteLegend/><StatFootnote><StatEntryString textvalue=\"A note\"/></StatFootnote>",
       1, 10, 2},
  };
  for (const Case& c : cases) {
    EngineRun run;
    // EXPECT rather than ASSERT, so a wrong status still lets the picture be checked and the
    // remaining cases run.
    EXPECT_EQ(run.draw(kXY, engine_test::view_file(c.graph)), graph_engine::kDrawn) << c.name;
    expect_picture(run, c);
  }
}

TEST(EnginePicture, TicksStandWhereZqscalePutsThem) {
  EngineRun run;
  ASSERT_EQ(run.draw(kXY, engine_test::view_file("<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>")),
            0);
  const Layout layout = run.layout();
  // Both elements below are taken by reference into layout, which therefore has to outlive them
  // and must not be empty.
  ASSERT_EQ(layout.areas.size(), 1u);
  const auto& a = layout.areas[0];
  const auto& wall = layout.walls.at(0);
  for (char axis : {'X', 'Y'}) {
    // The arguments are the smallest and largest X and Y of kXY, written out by hand.
    const std::vector<double> expected = axis == 'X' ? zqscale_values(1, 5) : zqscale_values(2, 8);
    std::vector<Layout::Tick> ticks;
    for (const auto& t : layout.ticks)
      if (t.axis == axis) ticks.push_back(t);
    // The loop below indexes expected by the position of the tick, so the lengths have to agree
    // first.
    ASSERT_EQ(ticks.size(), expected.size()) << axis;
    for (size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_NEAR(ticks[i].value, expected[i], 1e-9);
      // The share of the axis that lies below this tick: 0 at the first tick, 1 at the last. This
      // takes the axis to end exactly at its outer ticks, and needs at least two of them to avoid
      // dividing by zero.
      const double f = (expected[i] - expected.front()) / (expected.back() - expected.front());
      // Pixel rows grow downwards, so Y is measured up from the bottom edge: f = 0 gives a.y + a.h
      // and f = 1 gives a.y. The tolerance of 0.01 works because the layout records fractions of a
      // pixel, not rounded positions.
      EXPECT_NEAR(ticks[i].pixel, axis == 'X' ? a.x + f * a.w : a.y + a.h - f * a.h, 0.01);
    }
  }
  // The tick marks are drawn below and left of the wall.
  Picture p;
  ASSERT_TRUE(run.picture(&p));
  for (const auto& t : layout.ticks) {
    const bool x = t.axis == 'X';
    // Samples 3 pixels outside the wall: under its bottom edge for an X tick, left of its left
    // edge for a Y tick. Tick marks that do not reach that far out would fail here.
    EXPECT_NE(p.at(static_cast<int>(x ? t.pixel : wall.x - 3), static_cast<int>(x ? wall.y + wall.h + 3 : t.pixel)), kWhite);
  }
}

TEST(EnginePicture, LogAxisTicksAreDecades) {
  const std::string data = engine_test::data_file({"X:N", "Y:N"}, {{"1", "3"}, {"2", "40"}, {"3", "700"}});
  EngineRun run;
  // LOG is in capitals here and in small letters in the table of plots, so both spellings are
  // covered.
  ASSERT_EQ(run.draw(data, engine_test::view_file("<StatLayoutOverlay><StatAxis type=\"Y\" scale=\"LOG\"/>"
                                                  "<StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>")),
            0);
  std::vector<double> ys;
  for (const auto& t : run.layout().ticks)
    if (t.axis == 'Y') ys.push_back(t.value);
  // The data run from 3 to 700, and the axis widens to whole decades on both sides: 1 is the power
  // of ten below 3, and 1000 the one above 700. The comparison is exact, so the ticks have to be
  // true powers of ten without rounding error.
  EXPECT_EQ(ys, (std::vector<double>{1, 10, 100, 1000}));
}

// An axis's options: the label it takes from its variable when the graph
// gives none, what it displays, whole-number ticks and where its ends fall.
TEST(EnginePicture, AxisOptions) {
  // The third part of "Y:N:Weight in kg" is the variable's label. X has none, so its axis falls
  // back to the variable's name; the expected "X X" is the axis letter, a space and the text.
  const std::string data =
      engine_test::data_file({"X:N", "Y:N:Weight in kg"}, {{"1", "2.1"}, {"2", "3.4"}, {"3", "7.2"}});
  const std::vector<double> nice = zqscale_values(2.1, 7.2);
  // The nice ticks without the first and the last. When the axis stops at the data, ticks outside
  // 2.1 to 7.2 have no place on it; this relies on exactly one nice tick lying beyond the data at
  // each end.
  const std::vector<double> cut(nice.begin() + 1, nice.end() - 1);
  struct AxisCase {
    const char* name;
    const char* axis;               // the StatAxis element of type Y, or none
    std::vector<std::string> labels;
    std::vector<double> y_ticks;
    bool y_at_data_ends;            // the axis ends at the data, not at a tick
  };
  // An empty label differs from a missing one: it removes the label, while leaving the attribute
  // out brings in the variable's. Display "(TICKS)" drops the label and keeps the ticks; NONE
  // drops both. Thresholds of 1 give the same ticks as no thresholds at all.
  const AxisCase cases[] = {
      {"labels from the variables", "", {"X X", "Y Weight in kg"}, nice, false},
      {"a label given", "<StatAxis type=\"Y\" label=\"Mass\"/>", {"X X", "Y Mass"}, nice, false},
      {"an empty label given", "<StatAxis type=\"Y\" label=\"\"/>", {"X X"}, nice, false},
      {"nothing displayed", "<StatAxis type=\"Y\" display=\"NONE\"/>", {"X X"}, {}, false},
      {"ticks only", "<StatAxis type=\"Y\" display=\"(TICKS)\"/>", {"X X"}, nice, false},
      {"all displayed", "<StatAxis type=\"Y\" display=\"ALL\"/>", {"X X", "Y Weight in kg"}, nice, false},
      {"thresholds 0", "<StatAxis type=\"Y\" thresholdmin=\"0\" thresholdmax=\"0\"/>", {"X X", "Y Weight in kg"},
       cut, true},
      {"thresholds 1", "<StatAxis type=\"Y\" thresholdmin=\"1\" thresholdmax=\"1\"/>", {"X X", "Y Weight in kg"},
       nice, false},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun run;
    ASSERT_EQ(run.draw(data, engine_test::view_file(std::string("<StatLayoutOverlay>") + c.axis +
                                                    "<StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>")),
              0);
    const Layout layout = run.layout();
    EXPECT_EQ(layout.labels, c.labels);
    std::vector<double> ys;
    std::vector<double> pixels;
    // The comma keeps both calls under the one if, so ys and pixels stay parallel.
    for (const auto& t : layout.ticks)
      if (t.axis == 'Y') ys.push_back(t.value), pixels.push_back(t.pixel);
    ASSERT_EQ(ys.size(), c.y_ticks.size());
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], c.y_ticks[i], 1e-9);
    // With NONE there are no ticks, and front() and back() on an empty vector are undefined.
    if (ys.empty()) continue;
    // The axis's low end is the area's bottom: a tick there, or the data there.
    const auto& a = layout.areas.at(0);
    // The values at the two ends of the axis. With ends at ticks, the first tick sits exactly on
    // the area's bottom. With ends at the data, the span is 7.2 - 2.1 = 5.1, and the first tick
    // stands (its value - 2.1) / 5.1 of the height above the bottom.
    const double low = c.y_at_data_ends ? 2.1 : ys.front(), high = c.y_at_data_ends ? 7.2 : ys.back();
    EXPECT_NEAR(pixels.front(), a.y + a.h - (ys.front() - low) / (high - low) * a.h, 0.01);
    EXPECT_NEAR(pixels.back(), a.y + a.h - (ys.back() - low) / (high - low) * a.h, 0.01);
  }
  // Whole-number ticks over a range whose nice step is below 1.
  const std::string narrow = engine_test::data_file({"X:N", "Y:N"}, {{"1", "2.1"}, {"2", "3.4"}});
  EngineRun run;
  ASSERT_EQ(run.draw(narrow, engine_test::view_file("<StatLayoutOverlay><StatAxis type=\"Y\" integer=\"true\"/>"
                                                    "<StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>")),
            0);
  std::vector<double> ys;
  for (const auto& t : run.layout().ticks)
    if (t.axis == 'Y') ys.push_back(t.value);
  // Whole numbers that enclose 2.1 to 3.4: the low end goes down to 2 and the high end up to 4.
  EXPECT_EQ(ys, (std::vector<double>{2, 3, 4}));
  // Guards the premise of the test: if the nice step were 1 or more, whole ticks could appear
  // without the integer option having any effect.
  ASSERT_LT(zqscale_values(2.1, 3.4)[1] - zqscale_values(2.1, 3.4)[0], 1.0) << "the nice step is below 1";
}

// Tick values in the axis's format and font: a host format writes them
// (one it does not know leaves the plain number); a larger or bolder font
// draws them wider, and the data area moves over to make room.
TEST(EnginePicture, TickValuesInTheirFormatAndFont) {
  const std::string data = engine_test::data_file({"X:N", "Y:N"}, {{"1", "1000"}, {"2", "2000"}, {"3", "3000"}});
  // The layout goes out through a pointer because ASSERT_EQ needs a function that returns void. If
  // drawing fails, the caller's layout stays empty. The attributes are appended straight after
  // type="Y", so they must begin with a space.
  const auto draw = [&](const std::string& axis_attributes, Layout* layout) {
    EngineRun run;
    ASSERT_EQ(run.draw(data, engine_test::view_file("<StatLayoutOverlay><StatAxis type=\"Y\"" + axis_attributes +
                                                    "/><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>")),
              0);
    *layout = run.layout();
  };
  const auto first_y = [](const Layout& l) {
    for (const auto& v : l.values)
      if (v.axis == 'Y') return v;
    // Without a Y value an empty one is returned, so the comparison of its text fails cleanly
    // instead of reading past the end.
    return Layout::Value{};
  };
  struct FormatCase {
    const char* format;
    const char* first;
  };
  const double low = zqscale_values(1000, 3000).front();
  // The texts expected below are all spellings of 1000, so the first tick has to be exactly that.
  // Four digits are also what makes COMMA8. show its separator.
  ASSERT_EQ(low, 1000);
  // The last two cases must both fall back to the plain number: a format name that is not known,
  // and a character format applied to a numeric value.
  for (const FormatCase& c : {FormatCase{"", "1000"}, FormatCase{" valueformat=\"COMMA8.\"", "1,000"},
                              FormatCase{" valueformat=\"DOLLAR10.2\"", "$1,000.00"},
                              FormatCase{" valueformat=\"NOSUCH8.\"", "1000"},
                              FormatCase{" valueformat=\"$CHAR8.\"", "1000"}}) {
    SCOPED_TRACE(c.format);
    Layout layout;
    draw(c.format, &layout);
    EXPECT_EQ(first_y(layout).text, c.first);
  }
  Layout plain, large, bold, pixels;
  draw("", &plain);
  draw(" valuefontsize=\"16pt\"", &large);
  draw(" valuefontweight=\"bold\" valuefontfamily=\"DejaVu Sans\"", &bold);
  // A point is 1/72 inch and a pixel 1/96 inch, so 16pt is 16 * 96 / 72 = 21.33px; both spellings
  // must give the same width.
  draw(" valuefontsize=\"21.33px\"", &pixels);
  // Width grows roughly in proportion to font size, so the factor 1.4 holds only while the default
  // size stays below about 16 / 1.4 = 11.4pt.
  EXPECT_GT(first_y(large).width, first_y(plain).width * 1.4);
  EXPECT_GT(first_y(bold).width, first_y(plain).width);
  EXPECT_NEAR(first_y(pixels).width, first_y(large).width, 0.5) << "16pt is 21.33 pixels";
  EXPECT_GT(large.areas.at(0).x, plain.areas.at(0).x) << "the larger values take more room";
}

// Plots drawn against X2 or Y2 get axes of their own, above and on the
// right, with ticks from their own variables; their marks stand on those
// scales. Axis offsets keep their share of the wall clear at the ends.
TEST(EnginePicture, SecondAxesAndOffsets) {
  // Z is 100 times Y, so the second axes cannot be mistaken for the first ones: a tick of 300 can
  // only come from Z.
  const std::string data =
      engine_test::data_file({"X:N", "Y:N", "Z:N"}, {{"1", "1", "100"}, {"2", "2", "200"}, {"3", "3", "300"}});
  EngineRun run;
  ASSERT_EQ(run.draw(data, engine_test::view_file("<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/>"
                                                  "<StatScatter xvar=\"X\" yvar=\"Z\" yaxis=\"Y2\"/>"
                                                  "<StatScatter xvar=\"Z\" yvar=\"Y\" xaxis=\"X2\"/>"
                                                  "</StatLayoutOverlay>")),
            0);
  const Layout layout = run.layout();
  // Keyed by the layout's axis letter: X and Y for the usual axes, U for X2 above and R for Y2 on
  // the right. pixel_of then leads from a tick's value to its pixel.
  std::map<char, std::vector<double>> ticks;
  std::map<char, std::map<double, double>> pixel_of;
  for (const auto& t : layout.ticks) ticks[t.axis].push_back(t.value), pixel_of[t.axis][t.value] = t.pixel;
  EXPECT_EQ(ticks['Y'], zqscale_values(1, 3));
  EXPECT_EQ(ticks['R'], zqscale_values(100, 300));
  EXPECT_EQ(ticks['X'], zqscale_values(1, 3));
  EXPECT_EQ(ticks['U'], zqscale_values(100, 300));
  EXPECT_NE(std::find(layout.labels.begin(), layout.labels.end(), "R Z"), layout.labels.end());
  EXPECT_NE(std::find(layout.labels.begin(), layout.labels.end(), "U Z"), layout.labels.end());
  // The Y2 scatter's point (3, 300) at the X tick 3 and the Y2 tick 300; the
  // X2 scatter's point (300, 3) at the X2 tick 300 and the Y tick 3.
  const auto marked = [&](double x, double y) {
    // Held in a variable so that begin() and end() come from the same vector. A map area counts as
    // the mark when its centre is within 1.5 pixels in both directions.
    const auto areas = run.areas();
    return std::any_of(areas.begin(), areas.end(),
                       [&](const Area& a) { return std::abs(a.cx() - x) <= 1.5 && std::abs(a.cy() - y) <= 1.5; });
  };
  // The inner lookup is by exact double, so 3 and 300 have to be ticks themselves. A missing one
  // would be inserted as pixel 0, where no mark stands, and the check would fail.
  EXPECT_TRUE(marked(pixel_of['X'][3], pixel_of['R'][300]));
  EXPECT_TRUE(marked(pixel_of['U'][300], pixel_of['Y'][3]));
  const auto& wall = layout.walls.at(0);
  EXPECT_GT(wall.y, 20) << "room above for X2";

  EngineRun offsets;
  ASSERT_EQ(offsets.draw(data, engine_test::view_file("<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\" "
                                                      "xoffsetmin=\"0.2\" yoffsetmax=\"0.1\"/>"
                                                      "<StatScatter xvar=\"X\" yvar=\"Y\" xoffsetmin=\"0.05\"/>"
                                                      "</StatLayoutOverlay>")),
            0);
  const Layout placed = offsets.layout();
  const auto& a = placed.areas.at(0);
  const auto& w = placed.walls.at(0);
  // The offsets of the two plots, 0.2 and 0.05, are not added: the larger one wins. On a wall 500
  // pixels wide the data area would start 100 pixels in, not 125.
  EXPECT_NEAR(a.x - w.x, 0.2 * w.w, 0.02) << "the largest offset of the plots";
  // The maximum of Y is at the top, so yoffsetmax opens the gap between the wall's upper edge and
  // the data area.
  EXPECT_NEAR(a.y - w.y, 0.1 * w.h, 0.02);
}

// A lattice's column headers stand over their columns, its row header
// beside its row and a bottom sidebar below the cells, a cell's header over
// that cell, each text drawn in its strip; the cells keep the rest.
TEST(EnginePicture, LatticeHeadersAndSidebars) {
  EngineRun run;
  ASSERT_EQ(run.draw(kXY, engine_test::view_file(
                              "<StatLayoutLattice columns=\"2\" rows=\"1\">"
                              "<StatLayoutColumnHeader><StatEntryString textvalue=\"Left\"/>"
                              "<StatEntryString textvalue=\"Right\"/></StatLayoutColumnHeader>"
                              "<StatLayoutRowHeader><StatEntryString textvalue=\"Row\"/></StatLayoutRowHeader>"
                              "<StatLayoutSidebar align=\"bottom\"><StatEntryString textvalue=\"Below\"/></StatLayoutSidebar>"
                              "<StatLayoutCell><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutCell>"
                              "<StatLayoutCell><StatLayoutCellHeader><StatEntryString textvalue=\"Cell\"/>"
                              "</StatLayoutCellHeader><StatNeedle xvar=\"X\" yvar=\"Y\"/></StatLayoutCell>"
                              "</StatLayoutLattice>")),
            0);
  const Layout layout = run.layout();
  ASSERT_EQ(layout.walls.size(), 2u);
  // The lattice's strips first; the cell's header as its cell is built.
  ASSERT_EQ(layout.header_texts, (std::vector<std::string>{"Below", "Left", "Right", "Row", "Cell"}));
  // headers is read in the order of header_texts: 0 is Below, 1 Left, 2 Right, 3 Row and 4 Cell.
  // That is why the order of the texts is asserted before any index is used. The header Cell
  // belongs to the second cell, whose wall is walls[1].
  const auto& cell = layout.headers[4];
  EXPECT_GE(cell.y, layout.headers[2].y + layout.headers[2].h - 0.01) << "below the column's header";
  EXPECT_LE(cell.y + cell.h, layout.walls[1].y + 0.01) << "above its cell";
  EXPECT_LT(layout.walls[0].y, layout.walls[1].y) << "the cell with a header is shorter";
  const auto& below = layout.headers[0];
  const auto& row = layout.headers[3];
  // Index 1 + i skips Below and pairs Left with the first wall and Right with the second. A header
  // passes when its strip spans the middle of its wall and ends above it; the 0.01 allows for
  // rounding where edges touch.
  for (size_t i = 0; i < 2; ++i) {
    const auto& h = layout.headers[1 + i];
    const auto& w = layout.walls[i];
    EXPECT_LT(h.x, w.x + w.w / 2) << "column " << i;
    EXPECT_GT(h.x + h.w, w.x + w.w / 2) << "column " << i;
    EXPECT_LE(h.y + h.h, w.y + 0.01) << "column " << i;
    EXPECT_GE(below.y, w.y + w.h - 0.01);
  }
  // The row header lies entirely left of the first wall and spans the middle of its height.
  EXPECT_LE(row.x + row.w, layout.walls[0].x);
  EXPECT_LT(row.y, layout.walls[0].y + layout.walls[0].h / 2);
  EXPECT_GT(row.y + row.h, layout.walls[0].y + layout.walls[0].h / 2);
  Picture p;
  ASSERT_TRUE(run.picture(&p));
  for (const auto& h : layout.headers) EXPECT_TRUE(p.drawn_in(h.x, h.y, h.w, h.h, kWhite));
}

TEST(EnginePicture, GoldenDescriptionsOfTheTagset) {
  // YOL_SOURCE_DIR has to be defined by the build as a string literal holding the source folder.
  const std::string golden = std::string(YOL_SOURCE_DIR) + "/tests/destinations/statgraph/golden/";
  struct Files {
    std::string data, view;
  };
  // The first pair names the same file twice: one description can hold both the data and the view,
  // and the engine has to find each part in it.
  for (const Files& f : {Files{golden + "one_file.xml", golden + "one_file.xml"},
                         Files{golden + "two_files_data.xml", golden + "two_files_view.xml"}}) {
    EngineRun run;
    EXPECT_EQ(run.draw_files(f.data, f.view, {}), graph_engine::kDrawn) << f.view;
    // Two rows hold both Height and Born; the third has no Born.
    expect_picture(run, Case{"golden", "", 1, 2, 0});
    const auto areas = run.areas();
    // expect_picture only records a wrong count and returns, so the size is asserted again before
    // areas[0] is read.
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].title, "Height = 1.5, Born = 0");
  }
}

// An empty table is not a fault: the status is still kDrawn, and the axis has ticks although no
// value gives it a range. expect_picture does not fit here, because it wants something drawn
// inside each data area.
TEST(EnginePicture, NoRowsGiveAxesAndAnEmptyArea) {
  EngineRun run;
  const std::string data = engine_test::data_file({"X:N", "Y:N"}, {});
  ASSERT_EQ(run.draw(data, engine_test::view_file("<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>")),
            graph_engine::kDrawn);
  const Layout layout = run.layout();
  ASSERT_EQ(layout.areas.size(), 1u);
  EXPECT_FALSE(layout.ticks.empty());
  EXPECT_TRUE(run.areas().empty());
  EXPECT_TRUE(engine_test::png_accepted(run.image()));
}

}  // namespace
