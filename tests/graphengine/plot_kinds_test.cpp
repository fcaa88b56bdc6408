// The plots that draw computed statistics and fields (box, ellipse, contour,
// vector, bivariate histogram) and the gradient legend, over data that the
// numeric library computed as the BOX and ELLIPSE computations do, checked
// by their properties: the marks stand where their values put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "subs/include/zbox.h"
#include "subs/include/zeigen2.h"
#include "tests/graphengine/engine_fixture.h"

namespace {
using engine_test::EngineRun;
using engine_test::Layout;
using engine_test::Picture;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kStatNames[] = {"LOW", "Q1", "MEDIAN", "Q3", "HIGH", "MEAN", "STD", "N", "OUTLIER", "FAROUTLIER"};

// ---- the statistic rows of BOX(Y) by X, as zbox computes them ----
struct BoxInput {
  std::vector<double> keys, values;
  size_t next = 0;
};

int32_t read_box(BoxRequest* r, double* keys, char*, double* values, double*, char*, int64_t* count) {
  auto* in = static_cast<BoxInput*>(r->context);
  if (in->next >= in->values.size()) return box_end;
  int64_t n = 0;
  for (; n < *count && in->next < in->values.size(); ++n, ++in->next) {
    keys[n] = in->keys[in->next];
    values[n] = in->values[in->next];
  }
  *count = n;
  return 0;
}

struct StatRow {
  double key;
  int32_t code;
  double value;
};

std::vector<StatRow> box_statistics(BoxInput in) {
  BoxRequest r{};
  r.reader = read_box, r.context = &in, r.key_numeric = 1;
  EXPECT_EQ(zbox(&r), 0);
  std::vector<StatRow> out;
  for (int64_t i = 0; i < r.rows; ++i) out.push_back({r.keys[i], r.codes[i], r.values[i]});
  zboxtrm(&r);
  return out;
}

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The stored table's columns: B__X (the group key), B__Y (the value), B_ST (the statistic).
std::string box_data(const std::vector<StatRow>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const StatRow& r : rows)
    out.push_back({number(r.key), std::isnan(r.value) ? "." : number(r.value), kStatNames[r.code]});
  return engine_test::data_file({"B__X:N", "B__Y:N", "B_ST:S"}, out);
}

BoxInput two_groups() {
  BoxInput in;
  for (int i = 1; i <= 20; ++i) in.keys.push_back(1), in.values.push_back(10 + i);
  in.keys.push_back(1), in.values.push_back(80);  // a far outlier
  for (int i = 1; i <= 15; ++i) in.keys.push_back(2), in.values.push_back(25 + 2 * i);
  return in;
}

// ---- the scalars of ELLIPSE(X, Y), as zcnfell computes them ----
struct Cloud {
  std::vector<double> x, y;
  size_t next = 0;
};

int32_t read_cloud(EllipseRequest* r, double* x, double* y, int32_t* count) {
  auto* c = static_cast<Cloud*>(r->context);
  if (c->next >= c->x.size()) return ellipse_end;
  int32_t n = 0;
  for (; n < *count && c->next < c->x.size(); ++n, ++c->next) x[n] = c->x[c->next], y[n] = c->y[c->next];
  *count = n;
  return 0;
}

Cloud cloud() {
  Cloud c;
  for (int i = 0; i < 40; ++i) {
    const double t = i * 0.37;
    c.x.push_back(10 + 3 * std::cos(t) + 0.1 * i);
    c.y.push_back(20 + 2 * std::sin(t) + 0.15 * i);
  }
  return c;
}

EllipseRequest ellipse_of(Cloud c, int32_t prediction) {
  EllipseRequest r{};
  r.source = read_cloud, r.context = &c, r.level = 0.95, r.prediction = prediction;
  EXPECT_EQ(zcnfell(&r), 0);
  return r;
}

std::string ellipse_element(const EllipseRequest& e, const std::string& extra = "") {
  return "<StatEllipse name=\"e\" xvar=\"X\" yvar=\"Y\" xorigin=\"" + number(e.mean_x) + "\" yorigin=\"" +
         number(e.mean_y) + "\" semimajor=\"" + number(e.first_axis) + "\" semiminor=\"" + number(e.second_axis) +
         "\" slope=\"" + number(e.slope) + "\"" + extra + "/>";
}

std::string cloud_data(const Cloud& c) {
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < c.x.size(); ++i) rows.push_back({number(c.x[i]), number(c.y[i])});
  return engine_test::data_file({"X:N", "Y:N"}, rows);
}

// ---- a field z(x, y) on a grid, and vectors ----
double field_z(double x, double y) { return std::sin(x / 3) + std::cos(y / 4); }

std::string field_data(int n) {
  std::vector<std::vector<std::string>> rows;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = i, y = j;
      rows.push_back({number(x), number(y), number(field_z(x, y)), number(x + 0.5 * std::cos(y / 3)),
                      number(y + 0.5 * std::sin(x / 3)), number(i + j)});
    }
  // X, Y a grid; Z a smooth field; TX, TY the tips of arrows from (X, Y); C a count.
  return engine_test::data_file({"X:N", "Y:N", "Z:N", "TX:N", "TY:N", "C:N"}, rows);
}

// Where a value falls on an axis, from two of its recorded ticks.
double pixel_of(const Layout& layout, char axis, double v) {
  std::vector<Layout::Tick> t;
  for (const auto& k : layout.ticks)
    if (k.axis == axis) t.push_back(k);
  EXPECT_GE(t.size(), 2u);
  const auto& a = t.front();
  const auto& b = t.back();
  return a.pixel + (v - a.value) / (b.value - a.value) * (b.pixel - a.pixel);
}

bool drawn_near(const Picture& p, double x, double y, int reach = 1) { return p.drawn_near(x, y, reach, kWhite); }

// ---- the table of descriptions ----
struct Case {
  const char* name;
  std::string data, graph;
  int map_areas;  // -1: not counted
  void (*check)(const EngineRun&, const Picture&, const Layout&);
};

void box_properties(const EngineRun& run, const Picture& p, const Layout& layout) {
  const auto stats = box_statistics(two_groups());
  int boxes = 0;
  for (double key : {1.0, 2.0}) {
    SCOPED_TRACE(key);
    double v[10];
    std::fill(std::begin(v), std::end(v), std::nan(""));
    for (const StatRow& r : stats)
      if (r.key == key && r.code < 8) v[r.code] = r.value;
    const double cx = pixel_of(layout, 'X', key - 1);  // the categories' places, in order
    const double q1 = pixel_of(layout, 'Y', v[1]), q3 = pixel_of(layout, 'Y', v[3]);
    for (double f : {0.25, 0.5, 0.75}) EXPECT_TRUE(drawn_near(p, cx + 3, q3 + f * (q1 - q3), 0)) << f;
    // The whiskers end at HIGH and LOW: drawn there, nothing beyond.
    const double high = pixel_of(layout, 'Y', v[4]), low = pixel_of(layout, 'Y', v[0]);
    EXPECT_TRUE(drawn_near(p, cx, high));
    EXPECT_TRUE(drawn_near(p, cx, low));
    EXPECT_FALSE(drawn_near(p, cx, high - 3, 0));
    EXPECT_FALSE(drawn_near(p, cx, low + 3, 0));
    ++boxes;
  }
  EXPECT_EQ(boxes, 2);
  int outliers = 0;
  for (const auto& a : run.areas()) outliers += a.shape == "circle";
  EXPECT_EQ(outliers, 1);
}

void ellipse_properties(const EngineRun&, const Picture& p, const Layout& layout) {
  const EllipseRequest e = ellipse_of(cloud(), 0);
  const double c = std::cos(std::atan(e.slope)), s = std::sin(std::atan(e.slope));
  for (double sign : {-1.0, 1.0}) {
    EXPECT_TRUE(drawn_near(p, pixel_of(layout, 'X', e.mean_x + sign * e.first_axis * c),
                           pixel_of(layout, 'Y', e.mean_y + sign * e.first_axis * s)));
    EXPECT_TRUE(drawn_near(p, pixel_of(layout, 'X', e.mean_x - sign * e.second_axis * s),
                           pixel_of(layout, 'Y', e.mean_y + sign * e.second_axis * c)));
  }
}

void ramp_properties(const EngineRun&, const Picture& p, const Layout& layout) {
  ASSERT_EQ(layout.ramps.size(), 1u);
  const auto& r = layout.ramps[0];
  // The scheme's ramp: CX2C5AA0 at the low end, CXB22222 at the high end.
  const int y = static_cast<int>(r.y + r.h / 2);
  const uint32_t low = p.at(static_cast<int>(r.x) + 1, y), high = p.at(static_cast<int>(r.x + r.w) - 2, y);
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 4) return false;
    return true;
  };
  EXPECT_TRUE(near(low, 0x2C5AA0)) << std::hex << low;
  EXPECT_TRUE(near(high, 0xB22222)) << std::hex << high;
  EXPECT_NEAR(r.low, std::sin(0.0) + std::cos(19 / 4.0) - 2, 2.0);  // within the field's range
  EXPECT_LT(r.low, r.high);
}

// Each arrow runs from its origin to its tip: both drawn (the tips are the map's areas).
void vector_properties(const EngineRun&, const Picture& p, const Layout& layout) {
  for (double x : {0.0, 3.0, 7.0})
    for (double y : {0.0, 4.0, 7.0})
      EXPECT_TRUE(drawn_near(p, pixel_of(layout, 'X', x), pixel_of(layout, 'Y', y), 2)) << x << "," << y;
}

// Each bin is coloured by its count along the ramp from 0 to the largest count (10).
void bv_properties(const EngineRun& run, const Picture& p, const Layout& layout) {
  ASSERT_EQ(layout.ramps.size(), 1u);
  EXPECT_EQ(layout.ramps[0].low, 0);
  EXPECT_EQ(layout.ramps[0].high, 10);
  const double x = pixel_of(layout, 'X', 5), y = pixel_of(layout, 'Y', 5);  // C = 10: the end colour
  EXPECT_EQ(p.at(static_cast<int>(x), static_cast<int>(y)), 0xB22222u);
  for (const auto& a : run.areas()) EXPECT_EQ(a.shape, "rect");
}

// The surface is coloured along the whole ramp (its lowest and highest parts
// face up), draws its own Z axis in place of the X and Y axes, and its
// gradient legend runs over z's range.
void surface_properties(const EngineRun&, const Picture& p, const Layout& layout) {
  const auto distance = [&](uint32_t c) {
    int best = 1 << 30;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint32_t v = p.at(x, y);
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((v >> shift) & 0xFF) - int((c >> shift) & 0xFF));
        best = std::min(best, d);
      }
    return best;
  };
  EXPECT_LT(distance(0x2C5AA0), 40);
  EXPECT_LT(distance(0xB22222), 40);
  for (const auto& t : layout.ticks) EXPECT_EQ(t.axis, 'Z');
  ASSERT_EQ(layout.ramps.size(), 1u);
  EXPECT_NEAR(layout.ramps[0].low, -2, 0.1);
  EXPECT_NEAR(layout.ramps[0].high, 2, 0.1);
}

TEST(EnginePlotKinds, DescriptionsOfComputedStatistics) {
  const Cloud c = cloud();
  const std::string ramp =
      "<StatThreeColorRampScheme startcolor=\"CX2C5AA0\" neutralcolor=\"CXF0E68C\" endcolor=\"CXB22222\"/>";
  const Case cases[] = {
      {"box plot by group with an outlier", box_data(box_statistics(two_groups())),
       "<StatLayoutOverlay><StatBox xvar=\"B__X\" yvar=\"B__Y\" statvar=\"B_ST\"/></StatLayoutOverlay>", 3,
       box_properties},
      {"ellipse over a scatter", cloud_data(c),
       "<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/>" + ellipse_element(ellipse_of(c, 0)) +
           "</StatLayoutOverlay>",
       40, ellipse_properties},
      {"filled contour with a gradient legend", field_data(20),
       "<StatLayoutOverlay><StatContour name=\"c\" xvar=\"X\" yvar=\"Y\" zvar=\"Z\"/></StatLayoutOverlay>"
       "<StatGradientLegend graphname=\"c\" title=\"Z\"/>",
       0, ramp_properties},
      {"vector field", field_data(8),
       "<StatLayoutOverlay><StatVector xvar=\"TX\" yvar=\"TY\" xoriginvar=\"X\" yoriginvar=\"Y\" "
       "arrowshape=\"filled\"/></StatLayoutOverlay>",
       64, vector_properties},
      {"bivariate histogram with a gradient legend", field_data(6),
       "<StatLayoutOverlay><StatBVHistogram name=\"h\" xvar=\"X\" yvar=\"Y\" zvar=\"C\"/></StatLayoutOverlay>"
       "<StatGradientLegend graphname=\"h\"/>",
       35, bv_properties},
      {"surface with a gradient legend", field_data(20),
       "<StatLayoutOverlay><StatSurface name=\"s\" xvar=\"X\" yvar=\"Y\" zvar=\"Z\"/></StatLayoutOverlay>"
       "<StatGradientLegend/>",
       0, surface_properties},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EngineRun run;
    const std::string view = "<StatDocument>\n<StatStyleScheme id=\"GraphScheme0\"><StatGraphScheme>" + ramp +
                             "</StatGraphScheme></StatStyleScheme>\n<StatGraphView styleschemeid=\"GraphScheme0\">\n"
                             "<StatGraph antialias=\"false\">\n" + k.graph + "\n</StatGraph>\n</StatGraphView>\n</StatDocument>\n";
    ASSERT_EQ(run.draw(k.data, view), graph_engine::kDrawn) << (run.log.empty() ? "" : run.log[0]);
    EXPECT_TRUE(engine_test::png_accepted(run.image()));
    Picture p;
    ASSERT_TRUE(run.picture(&p));
    const Layout layout = run.layout();
    ASSERT_EQ(layout.areas.size(), 1u);
    const auto& a = layout.areas[0];
    EXPECT_TRUE(p.drawn_in(a.x, a.y, a.w, a.h, kWhite));
    const auto areas = run.areas();
    if (k.map_areas >= 0) {
      EXPECT_EQ(static_cast<int>(areas.size()), k.map_areas);
    }
    for (const auto& m : areas) EXPECT_TRUE(drawn_near(p, m.cx(), m.cy(), 0)) << m.title;
    k.check(run, p, layout);
  }
}

// Input a plot cannot draw from: that plot draws nothing, one log line names
// it, and the rest of the graph is drawn.
TEST(EnginePlotKinds, BadInputLeavesOnePlotOut) {
  const Cloud two{{1, 2}, {3, 5}};
  Cloud copy = two;
  EllipseRequest refused{};
  refused.source = read_cloud, refused.context = &copy, refused.level = 0.95;
  ASSERT_EQ(zcnfell(&refused), ellipse_status::refused);  // fewer than three points: no scalars
  struct Bad {
    const char* name;
    std::string data, plot, named;
    size_t points;
  };
  const std::string xy = cloud_data(two);
  const Bad cases[] = {
      {"box column without statistic rows",
       engine_test::data_file({"X:N", "Y:N", "S:S"}, {{"1", "3", "x"}, {"2", "5", "y"}}),
       "<StatBox xvar=\"X\" yvar=\"Y\" statvar=\"S\"/>", "StatBox", 2},
      {"ellipse whose scalars are missing", xy,
       "<StatEllipse xorigin=\".\" yorigin=\".\" semimajor=\".\" semiminor=\".\" slope=\".\"/>", "StatEllipse", 2},
      {"contour of a constant z", engine_test::data_file({"X:N", "Y:N", "Z:N"}, {{"1", "3", "2"}, {"2", "5", "2"}, {"3", "4", "2"}}),
       "<StatContour xvar=\"X\" yvar=\"Y\" zvar=\"Z\"/>", "StatContour", 3},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.name);
    EngineRun run;
    ASSERT_EQ(run.draw(b.data, engine_test::view_file("<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/>" + b.plot +
                                                   "</StatLayoutOverlay><StatGradientLegend/>")),
              graph_engine::kDescriptionFault);
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_NE(run.log[0].find(b.named), std::string::npos) << run.log[0];
    // The scatter is drawn: one map area per point, each on a drawn pixel.
    Picture p;
    ASSERT_TRUE(run.picture(&p));
    const auto areas = run.areas();
    ASSERT_EQ(areas.size(), b.points);
    for (const auto& m : areas) EXPECT_TRUE(drawn_near(p, m.cx(), m.cy(), 0));
    EXPECT_TRUE(run.layout().ramps.empty());
  }
}

// A scatter-plot matrix arrives as the lattice the template writes: axis
// containers, then row by row a scatter off the diagonal and the variable's
// name in a framed text on it. Each scatter keeps its own place in the grid.
TEST(EnginePlotKinds, ScatterMatrixIsALattice) {
  const std::string data = engine_test::data_file(
      {"A:N", "B:N", "C:N"}, {{"1", "5", "2"}, {"2", "3", "7"}, {"3", "8", "4"}, {"4", "1", "9"}});
  const char* names[] = {"A", "B", "C"};
  std::string cells;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      cells += r == c ? "<StatEntryString textvalue=\"" + std::string(names[r]) + "\" border=\"true\"></StatEntryString>"
                      : "<StatScatter noaxis=\"true\" yvar=\"" + std::string(names[r]) + "\" xvar=\"" + names[c] + "\"/>";
  const std::string graph = "<StatLayoutLattice rows=\"3\" columns=\"3\" rowgutter=\"3\" columngutter=\"3\" hrange=\"union\" "
                            "vrange=\"union\"><StatLayoutRowAxis><StatAxis type=\"Y\"/></StatLayoutRowAxis>" +
                            cells + "</StatLayoutLattice>";
  EngineRun run;
  ASSERT_EQ(run.draw(data, engine_test::view_file(graph)), graph_engine::kDrawn);
  const Layout layout = run.layout();
  ASSERT_EQ(layout.areas.size(), 6u);  // the diagonal holds no data area
  Picture p;
  ASSERT_TRUE(run.picture(&p));
  size_t k = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      if (r == c) {
        // The framed name: something drawn in the middle third of the diagonal slot.
        EXPECT_TRUE(p.drawn_in(p.width * (c + 0.3) / 3, p.height * (r + 0.3) / 3, p.width * 0.4 / 3, p.height * 0.4 / 3, kWhite));
        continue;
      }
      const auto& a = layout.areas[k++];
      EXPECT_EQ(static_cast<int>((a.x + a.w / 2) * 3 / p.width), c) << r << "," << c;
      EXPECT_EQ(static_cast<int>((a.y + a.h / 2) * 3 / p.height), r) << r << "," << c;
    }
  EXPECT_EQ(run.areas().size(), 24u);  // four points in each scatter
}

}  // namespace

namespace {

// Box options over a small table of statistic rows (names or codes): the
// outliers' labels (only the far ones with labelfar), notches and a
// connecting line leave every box and outlier where its rows put it.
TEST(EnginePlotKinds, BoxOptionsAndStatisticCodes) {
  const std::vector<std::vector<std::string>> rows = {
      {"A", "2", "LOW", "."}, {"A", "4", "Q1", "."},        {"A", "5", "MEDIAN", "."},   {"A", "7", "Q3", "."},
      {"A", "9", "HIGH", "."}, {"A", "5.5", "MEAN", "."},   {"A", "20", "N", "."},       {"A", "13", "OUTLIER", "Ann"},
      {"A", "19", "FAROUTLIER", "Bob"}, {"B", "3", "LOW", "."}, {"B", "6", "Q1", "."}, {"B", "8", "MEDIAN", "."},
      {"B", "9", "Q3", "."},  {"B", "11", "HIGH", "."},     {"B", "12", "N", "."}};
  struct Options {
    const char* name;
    bool codes;
    std::string attributes;
    std::vector<std::string> titles;  // of the outliers' map areas
  };
  const Options cases[] = {
      {"labels", false, "datalabelvar=\"L\"", {"Ann: OUTLIER = 13", "Bob: FAROUTLIER = 19"}},
      {"labelfar, notches, connect", false, "datalabelvar=\"L\" labelfar=\"true\" notches=\"true\" connect=\"median\"",
       {"OUTLIER = 13", "Bob: FAROUTLIER = 19"}},
      {"statistic codes", true, "capshape=\"bracket\"", {"OUTLIER = 13", "FAROUTLIER = 19"}},
  };
  for (const Options& o : cases) {
    SCOPED_TRACE(o.name);
    std::vector<std::vector<std::string>> table = rows;
    if (o.codes)
      for (auto& r : table)
        r[2] = std::to_string(std::find(std::begin(kStatNames), std::end(kStatNames), r[2]) - std::begin(kStatNames));
    const std::string data = engine_test::data_file({"G:S", "V:N", o.codes ? "S:N" : "S:S", "L:S"}, table);
    EngineRun run;
    ASSERT_EQ(run.draw(data, engine_test::view_file("<StatLayoutOverlay><StatBox xvar=\"G\" yvar=\"V\" statvar=\"S\" " +
                                                    o.attributes + "/></StatLayoutOverlay>", " antialias=\"false\"")),
              graph_engine::kDrawn);
    Picture p;
    ASSERT_TRUE(run.picture(&p));
    const Layout layout = run.layout();
    std::vector<std::string> titles;
    int boxes = 0;
    for (const auto& a : run.areas()) {
      EXPECT_TRUE(drawn_near(p, a.cx(), a.cy(), 0)) << a.title;
      if (a.shape == "circle") titles.push_back(a.title);
      boxes += a.shape == "rect";
    }
    EXPECT_EQ(titles, o.titles);
    EXPECT_EQ(boxes, 2);
    // Box A's whiskers end at 2 and 9, its outliers stand at 13 and 19 above its middle.
    const double cx = pixel_of(layout, 'X', 0);
    for (double v : {2.0, 9.0, 13.0, 19.0}) EXPECT_TRUE(drawn_near(p, cx, pixel_of(layout, 'Y', v))) << v;
    EXPECT_FALSE(drawn_near(p, cx, pixel_of(layout, 'Y', 11), 0));
  }
}

// Contour lines over scattered points: drawn in the data area in the ramp's
// colours, with no fault, and a gradient legend over z's range.
TEST(EnginePlotKinds, ContourLinesOverScatteredPoints) {
  std::vector<std::vector<std::string>> rows;
  uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 300; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    const double x = static_cast<double>(state % 10000) / 500, y = static_cast<double>((state >> 20) % 10000) / 500;
    rows.push_back({number(x), number(y), number(field_z(x, y))});
  }
  EngineRun run;
  ASSERT_EQ(run.draw(engine_test::data_file({"X:N", "Y:N", "Z:N"}, rows),
                     engine_test::view_file("<StatLayoutOverlay><StatContour xvar=\"X\" yvar=\"Y\" zvar=\"Z\" "
                                            "display=\"lines\" nlevels=\"6\"/></StatLayoutOverlay><StatGradientLegend/>")),
            graph_engine::kDrawn);
  Picture p;
  ASSERT_TRUE(run.picture(&p));
  const Layout layout = run.layout();
  ASSERT_EQ(layout.areas.size(), 1u);
  const auto& a = layout.areas[0];
  EXPECT_TRUE(p.drawn_in(a.x, a.y, a.w, a.h, kWhite));
  ASSERT_EQ(layout.ramps.size(), 1u);
  EXPECT_LT(layout.ramps[0].low, -1.5);
  EXPECT_GT(layout.ramps[0].high, 1.5);
  // Lines, not fill: most of the data area stays white.
  int white = 0, all = 0;
  for (int y = static_cast<int>(a.y) + 2; y < a.y + a.h - 2; y += 3)
    for (int x = static_cast<int>(a.x) + 2; x < a.x + a.w - 2; x += 3, ++all) white += p.at(x, y) == kWhite;
  EXPECT_GT(white, all * 3 / 4);
}

// A surface coloured by groups: each cell takes its group's data colour, the
// discrete legend lists the groups, and no gradient is shown.
TEST(EnginePlotKinds, SurfaceColourGroups) {
  std::vector<std::vector<std::string>> rows;
  for (int j = 0; j < 12; ++j)
    for (int i = 0; i < 12; ++i)
      rows.push_back({number(i), number(j), number(field_z(i, j)), j < 6 ? "south" : "north"});
  EngineRun run;
  ASSERT_EQ(run.draw(engine_test::data_file({"X:N", "Y:N", "Z:N", "H:S"}, rows),
                     engine_test::view_file("<StatLayoutOverlay><StatSurface xvar=\"X\" yvar=\"Y\" zvar=\"Z\" "
                                            "topcolorgroup=\"H\"/></StatLayoutOverlay><StatDiscreteLegend/>"
                                            "<StatGradientLegend/>",
                                            " antialias=\"false\"")),
            graph_engine::kDrawn);
  Picture p;
  ASSERT_TRUE(run.picture(&p));
  const Layout layout = run.layout();
  EXPECT_TRUE(layout.ramps.empty());
  ASSERT_EQ(layout.swatch_labels, (std::vector<std::string>{"south", "north"}));
  // Each group's colour (its swatch's) is on the surface.
  for (const auto& s : layout.swatches) {
    const uint32_t colour = p.at(static_cast<int>(s.x + s.w / 2), static_cast<int>(s.y + s.h / 2));
    const auto& a = layout.areas.at(0);
    bool found = false;
    for (int y = static_cast<int>(a.y); y < a.y + a.h && !found; ++y)
      for (int x = static_cast<int>(a.x); x < a.x + a.w && !found; ++x) found = p.at(x, y) == colour;
    EXPECT_TRUE(found) << std::hex << colour;
  }
}

// Error bars of a scatter and of a bar chart: the axis reaches every end,
// each upper end has its cap in the bars' colour, and a row missing its
// upper end draws none there.
TEST(EnginePlotKinds, ErrorBarsReachTheirEnds) {
  const std::string data = engine_test::data_file(
      {"X:N", "Y:N", "Lo:N", "Hi:N"}, {{"1", "2", "1", "3"}, {"2", "4", "3", "6"}, {"3", "3", "2", "."}, {"4", "5", "4", "9"}});
  const auto red_near = [](const Picture& p, double x, double y) {
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        const uint32_t c = p.at(static_cast<int>(std::lround(x)) + i, static_cast<int>(std::lround(y)) + j);
        if ((c >> 16) >= 0xC0 && ((c >> 8) & 0xFF) < 0x80) return true;
      }
    return false;
  };
  for (const char* plot : {"StatScatter", "StatBar"}) {
    SCOPED_TRACE(plot);
    EngineRun run;
    ASSERT_EQ(run.draw(data, engine_test::view_file(std::string("<StatLayoutOverlay><") + plot +
                                                    " xvar=\"X\" yvar=\"Y\" yerroruppervar=\"Hi\" yerrorlowervar=\"Lo\""
                                                    " yerrorcolor=\"CXFF0000\"/></StatLayoutOverlay>")),
              0);
    const Layout layout = run.layout();
    std::vector<double> ys;
    for (const auto& t : layout.ticks)
      if (t.axis == 'Y') ys.push_back(t.value);
    ASSERT_FALSE(ys.empty());
    EXPECT_GE(ys.back(), 9.0) << "the highest upper end is on the axis";
    Picture p;
    ASSERT_TRUE(run.picture(&p));
    for (auto [x, hi] : {std::pair{1.0, 3.0}, {2.0, 6.0}, {4.0, 9.0}})
      EXPECT_TRUE(red_near(p, pixel_of(layout, 'X', x), pixel_of(layout, 'Y', hi))) << x;
    EXPECT_FALSE(red_near(p, pixel_of(layout, 'X', 3), pixel_of(layout, 'Y', 4.5))) << "no upper bar for row 3";
  }
}

}  // namespace
