// The engine's options and its answers to bad input: resolution, time
// stamps, UTF-8 input, JPEG and BMP files, a damaged description, a variable
// the data lacks and an image that cannot be written.
#include <gtest/gtest.h>

#include "tests/graphengine/engine_fixture.h"

namespace {
using engine_test::EngineRun;
using engine_test::Picture;

const std::string kData = engine_test::data_file({"X:N", "Y:N"}, {{"1", "2"}, {"2", "4"}, {"3", "3"}});
const std::string kView =
    engine_test::view_file("<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>");

bool mentions(const std::vector<std::string>& log, const std::string& text) {
  for (const std::string& l : log)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(EngineOptions, DpiScalesTheDrawingAndSetsTheResolution) {
  struct DpiCase {
    const char* dpi;
    int width, height;
    const char* per_metre;
  };
  for (const DpiCase& c : {DpiCase{"72", 480, 360, "2835"}, DpiCase{"192", 1280, 960, "7559"}}) {
    EngineRun run;
    ASSERT_EQ(run.draw(kData, kView, {"-dpi", c.dpi}), 0);
    Picture p;
    ASSERT_TRUE(run.picture(&p));
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    bool ok = false;
    const std::string info = testing_support::run("pngcheck -v '" + run.image() + "'", &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(info.find(std::string(c.per_metre) + " pixels/meter"), std::string::npos) << info;
    // The map's marks follow the scaled drawing.
    for (const auto& a : run.areas()) EXPECT_NE(p.at(a.coords[0], a.coords[1]), 0xFFFFFFu);
  }
}

TEST(EngineOptions, TimingWritesStampLines) {
  EngineRun run;
  ASSERT_EQ(run.draw(kData, kView, {"-timing"}), 0);
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log.front().rfind("STG_TIMESTAMP: ", 0), 0u);
  EXPECT_TRUE(mentions(run.log, "End graph engine."));
  EngineRun quiet;
  ASSERT_EQ(quiet.draw(kData, kView), 0);
  EXPECT_TRUE(quiet.log.empty());
}

TEST(EngineOptions, Utf8ReadsTheInputAsUtf8) {
  // "é" in UTF-8: two bytes. Read as UTF-8 it is one letter of the tip; read
  // as Latin-1 it is two.
  const std::string data = engine_test::data_file({"X:N", "Y:N", "L:S"}, {{"1", "2", "\xC3\xA9"}});
  const std::string view = engine_test::view_file(
      "<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\" tip=\"L\"/></StatLayoutOverlay>");
  EngineRun utf8, latin1;
  ASSERT_EQ(utf8.draw(data, view, {"-utf8"}), 0);
  ASSERT_EQ(latin1.draw(data, view), 0);
  EXPECT_EQ(utf8.areas().at(0).title, "L = \xC3\xA9");
  EXPECT_EQ(latin1.areas().at(0).title, "L = \xC3\x83\xC2\xA9");
}

// The description is parsed once; the marks are drawn from the rows kept on
// the way. Rows of more than a megabyte of text (so what is kept is written
// and read back in several blocks, values spanning the blocks' ends), numbers
// padded as the views write them, a signed number and missing values: each
// point's tip is its own row's text, in the order of the rows.
TEST(EngineOptions, MarksAreDrawnFromTheRowsAsRead) {
  constexpr int kRows = 700;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> tips;
  for (int i = 0; i < kRows; ++i) {
    const std::string tip = std::to_string(i) + std::string(1500 + i % 11, char('a' + i % 26));
    std::string x = std::to_string(i);
    if (i == 10) x = "+10";
    x.resize(32, ' ');
    rows.push_back({x, i % 9 == 4 ? "." : std::to_string(i % 7), tip});
    if (i % 9 != 4) tips.push_back("L = " + tip);
  }
  EngineRun run;
  ASSERT_EQ(run.draw(engine_test::data_file({"X:N", "Y:N", "L:S"}, rows),
                     engine_test::view_file(
                         "<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\" tip=\"L\"/></StatLayoutOverlay>")),
            0);
  const std::string map = engine_test::slurp(run.path("graph.map"));
  size_t at = 0, found = 0;
  for (const std::string& tip : tips) {
    at = map.find("title=\"" + tip + "\"", at);
    if (at == std::string::npos) break;
    ++found;
  }
  EXPECT_EQ(found, tips.size());
}

TEST(EngineOptions, JpegAndBmpAreWrittenDirectly) {
  if (!testing_support::have("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  for (const char* name : {"graph.JPG", "graph.BMP"}) {
    EngineRun run;
    ASSERT_EQ(run.draw(kData, kView, {}, name, "    320", "    200"), 0);
    bool ok = false;
    const std::string out = testing_support::run("identify -format '%m %w %h' '" + run.image() + "'", &ok);
    EXPECT_TRUE(ok) << name;
    EXPECT_EQ(out, std::string(name[6] == 'J' ? "JPEG" : "BMP3") + " 320 200") << name;
  }
}

TEST(EngineOptions, DamagedDescriptionDrawsWhatItCanAndSaysWhere) {
  struct Bad {
    const char* name;
    std::string data, view;
    const char* said;
  };
  const Bad cases[] = {
      {"view not well-formed", kData,
       "<StatDocument><StatGraphView><StatGraph><StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Y\">\n</StatGraph>",
       "view.xml, line 2"},
      {"unknown element", kData,
       engine_test::view_file("<StatLayoutOverlay><StatPieChart xvar=\"X\"/><StatScatter xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay>"),
       "element StatPieChart"},
      {"unknown variable", kData,
       engine_test::view_file("<StatLayoutOverlay><StatScatter xvar=\"X\" yvar=\"Nope\"/></StatLayoutOverlay>"),
       "the variable Nope is not in the data"},
      {"data not well-formed", "<StatDataList><StatGraphData><StatVariableList><StatVariable name=\"X\" type=\"Numeric\"/>"
                               "<StatVariable name=\"Y\" type=\"Numeric\"/></StatVariableList><StatEmbeddedData>"
                               "<V>1</V><V>2</V>\n<V>3</V\n",
       kView, "data.xml, line 2"},
  };
  for (const Bad& c : cases) {
    EngineRun run;
    EXPECT_EQ(run.draw(c.data, c.view), graph_engine::kDescriptionFault) << c.name;
    EXPECT_EQ(run.log.size(), 1u) << c.name;
    EXPECT_TRUE(mentions(run.log, c.said)) << c.name << ": " << (run.log.empty() ? "" : run.log[0]);
    EXPECT_TRUE(engine_test::png_accepted(run.image())) << c.name;
  }
}

TEST(EngineOptions, FailuresNameWhatFailed) {
  EngineRun run;
  EXPECT_EQ(run.draw(kData, kView, {}, "/nonexistent-folder/graph.png"), graph_engine::kFailed);
  EXPECT_TRUE(mentions(run.log, "/nonexistent-folder/graph.png"));
  EXPECT_EQ(run.draw_files(run.path("none.xml"), run.path("view.xml"), {}), graph_engine::kFailed);
  EXPECT_TRUE(mentions(run.log, "none.xml"));
  EXPECT_EQ(run.draw(kData, kView, {"-dpi", "0"}), graph_engine::kFailed);
  EXPECT_EQ(run.draw(kData, kView, {"-frobnicate"}), graph_engine::kFailed);
  EXPECT_TRUE(mentions(run.log, "-frobnicate"));
  EXPECT_EQ(graph_engine::run(0, nullptr, {}), graph_engine::kFailed);
}

}  // namespace
