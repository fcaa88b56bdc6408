// The engine's SVG: the scene drawn as vectors on cairo's SVG surface, with
// the image map of the PNG. xmllint reads the file, and headless Chromium
// draws a page holding it: every mark of the map is drawn where the map says.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/graphengine/engine_fixture.h"

namespace {
using engine_test::EngineRun;
using engine_test::Picture;

constexpr uint32_t kWhite = 0xFFFFFF;

const std::string kData = engine_test::data_file(
    {"X:N", "Y:N", "G:S"}, {{"1", "2", "a"}, {"2", "4", "b"}, {"3", "3", "a"}, {"4", "6", "b"}, {"5", "5", "a"}});
const std::string kGraph =
    "<StatTitle><StatEntryString textvalue=\"Vectors\"/></StatTitle>"
    "<StatLayoutOverlay><StatScatter name=\"s\" xvar=\"X\" yvar=\"Y\" groupvar=\"G\"/>"
    "<StatSeries xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay><StatDiscreteLegend graphname=\"s\"/>";

// Headless Chromium's picture of a page that holds the SVG at its size.
bool chromium_picture(const EngineRun& run, const std::string& svg, Picture* p) {
  const std::string page = run.path("page.html"), shot = run.path("shot.png");
  engine_test::spill(page, "<!DOCTYPE html><html><body style=\"margin:0\"><img src=\"" + svg +
                               "\" style=\"display:block\"></body></html>");
  bool ok = false;
  testing_support::run("chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking "
                       "--disable-component-update --disable-sync --hide-scrollbars --user-data-dir='" +
                           run.path("profile") + "' --window-size=640,480 --screenshot='" + shot + "' 'file://" + page +
                           "'",
                       &ok);
  return ok && p->read(shot);
}

TEST(EngineSvg, TheSceneIsDrawnAsVectorsWithThePngsMap) {
  EngineRun png, svg;
  ASSERT_EQ(png.draw(kData, engine_test::view_file(kGraph)), graph_engine::kDrawn);
  ASSERT_EQ(svg.draw(kData, engine_test::view_file(kGraph), {}, "graph.svg"), graph_engine::kDrawn);
  const std::string text = engine_test::slurp(svg.image());
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("width=\"640px\" height=\"480px\""), std::string::npos);
  EXPECT_EQ(text.find("<image"), std::string::npos) << "no bitmap inside";
  EXPECT_EQ(engine_test::slurp(svg.path("graph.map")), engine_test::slurp(png.path("graph.map")));
  if (testing_support::have("xmllint")) {
    bool ok = false;
    testing_support::run("xmllint --noout '" + svg.image() + "'", &ok);
    EXPECT_TRUE(ok) << "xmllint";
  }
  if (!testing_support::have("chromium")) GTEST_SKIP() << "Chromium is not installed";
  Picture shot;
  ASSERT_TRUE(chromium_picture(svg, svg.image(), &shot));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  const auto areas = svg.areas();
  ASSERT_EQ(areas.size(), 10u);
  for (const auto& a : areas)
    EXPECT_NE(shot.at(static_cast<int>(a.cx()), static_cast<int>(a.cy())), kWhite) << a.title;
  const auto layout = svg.layout();
  ASSERT_EQ(layout.areas.size(), 1u);
  const auto& area = layout.areas[0];
  EXPECT_TRUE(shot.drawn_in(area.x, area.y, area.w, area.h, kWhite)) << "the plot area is not blank";
}

TEST(EngineSvg, AnSvgThatCannotBeWrittenFailsAndLeavesNoFile) {
  EngineRun run;
  EXPECT_EQ(run.draw(kData, engine_test::view_file(kGraph), {}, run.path("none/graph.svg")), graph_engine::kFailed);
  ASSERT_FALSE(run.log.empty());
  EXPECT_NE(run.log.back().find("none/graph.svg"), std::string::npos) << run.log.back();
  // a map that cannot be written after the canvas was opened: the SVG goes too
  EXPECT_EQ(run.draw_files(run.path("data.xml"), run.path("view.xml"), {"-mapfile", run.path("none/m.map")}, "g.svg"),
            graph_engine::kFailed);
  EXPECT_FALSE(std::filesystem::exists(run.path("g.svg")));
}

}  // namespace
