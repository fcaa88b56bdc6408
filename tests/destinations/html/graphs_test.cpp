// Stored graphs in the HTML body: the replay (a stand-in that writes a small
// PNG and reports fixture link regions) and the markup around its image,
// the image map, the layout table of the graphics options, and a failed step.
#include <optional>

#include "graph_replay_double.h"
#include "host/graphics/graphics_control.h"
#include "html_fixture.h"
#include "html_reader.h"

namespace {
using namespace html_test;

class Graphs : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    element("Graph", {});
    graphs_ = dir_ / "g";
    std::filesystem::create_directories(graphs_);
    replay_.emplace();
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    replay_.reset();  // before the classes go
    HtmlTest::TearDown();
  }
  // The adapter on b.html, images into the graph directory, the device named.
  void open(std::string_view device, std::string_view graph_dir, std::string_view type = "") {
    ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_text(attr::gpath_path, graph_dir),
                       item_obj(attr::style, style())}),
              0)
        << log_;
    ASSERT_EQ(send(adapter_, sel::set_attrs, {item_text(attr::device, device), item_text(attr::page_name, type)}), 0)
        << log_;
    ASSERT_EQ(send(body(), sel::set_attrs, {item_text(attr::reference_name, reference_)}), 0);
  }
  Status graph(std::vector<AttributeItem> items = {item_text(attr::library, "WORK"),
                                                   item_text(attr::grseg_catalog, "GSEG"),
                                                   item_text(attr::grseg_entry, "Sales")}) {
    return send(body(), sel::grseg, items);
  }
  // The body's lines from the first line of the graph to the image.
  static std::string graph_part(const std::string& file, std::string_view from) {
    const size_t a = file.find(from), b = file.find("<img", a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return file;
    return file.substr(a, file.find('\n', b) + 1 - a);
  }
  static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::filesystem::path graphs_;
  std::string reference_ = "IDX";
  std::optional<GraphReplayDouble> replay_;
};

// Three link regions come out as areas in the reverse of the order reported,
// in a map named after the reference; the image uses it.
TEST_F(Graphs, LinkRegionsMakeAnImageMap) {
  reference_ = "Procedure_Output_Reference_12";  // longer than 20: the map takes its last 20
  replay_->spots = {{{1.5, 2.5, 10.7, 20.2}, "HREF=\"a.html\""},
                   {{3, 4, 5, 6}, "HREF=\"b.html\" ALT=\"b\""},
                   {{7, 8, 9, 10, 11, 12}, "HREF=\"c.html\"", "POLY"}};
  open("PNG", graphs_.string());
  ASSERT_EQ(graph(), 0) << log_;
  const std::string file = finish_and_read("b.html");
  const std::string map = lower(reference_.substr(reference_.size() - 20)) + "_map";
  const std::string image = (graphs_ / "sales.png").string();
  EXPECT_EQ(graph_part(file, " \n<MAP"),
            " \n<MAP NAME=\"" + lower(map) + "\">\n"
            "   <AREA SHAPE=\"POLY\" HREF=\"c.html\"\nCOORDS=\"7,8,9,10,11,12 \" >"
            "   <AREA SHAPE=\"RECT\" HREF=\"b.html\" ALT=\"b\"\nCOORDS=\"3,4,5,6 \" >"
            "   <AREA SHAPE=\"RECT\" HREF=\"a.html\"\nCOORDS=\"1,2,10,20 \" ></MAP>\n"
            "<img src=\"" + image + "\" border=\"0\" alt=\"A graph\" usemap=\"#" + map + "\">\n")
      << file;
  EXPECT_TRUE(std::filesystem::exists(graphs_ / "sales.png"));
  ASSERT_EQ(replay_->calls.size(), 1u);
  EXPECT_EQ(replay_->calls[0].entry, "Sales");
  EXPECT_EQ(replay_->calls[0].device, "PNG");
  EXPECT_EQ(html_reader_says(dir_ / "b.html", dir_ / "xmllint.txt"), "");
}

TEST_F(Graphs, WithoutLinkRegionsThereIsNoMap) {
  open("PNG", graphs_.string());
  ASSERT_EQ(graph({item_text(attr::grseg_name, "WORK.GSEG.Plot")}), 0) << log_;
  const std::string file = finish_and_read("b.html");
  EXPECT_EQ(file.find("<MAP"), std::string::npos) << file;
  EXPECT_NE(file.find("<img src=\"" + (graphs_ / "plot.png").string() + "\" border=\"0\" alt=\"A graph\">\n"),
            std::string::npos)
      << file;
  ASSERT_EQ(replay_->calls.size(), 1u);
  EXPECT_EQ(replay_->calls[0].library + "." + replay_->calls[0].catalog + "." + replay_->calls[0].entry,
            "WORK.GSEG.Plot");
}

// The graphics options' layout flag puts the graph in a one-cell table of
// their background colour (white when they name none).
TEST_F(Graphs, LayoutTableOfTheBackgroundColour) {
  const std::pair<std::string, std::string> cases[] = {{"CXFF8000", "#FF8000"}, {"        ", "#FFFFFF"}};
  for (const auto& [name, colour] : cases) {
    GraphicsControlBlock* options = gzcomget();
    ASSERT_NE(options, nullptr);
    options->options |= gcb::layout_table;
    std::memcpy(options->background, name.data(), 8);
    open("PNG", graphs_.string());
    ASSERT_EQ(graph(), 0) << log_;
    const std::string file = finish_and_read("b.html");
    const size_t table = file.find("<TABLE");
    ASSERT_NE(table, std::string::npos) << file;
    EXPECT_NE(file.find("bgcolor=\"" + colour + "\"", table), std::string::npos) << file;
    EXPECT_LT(file.find("<img", table), file.find("</TABLE>", table)) << file;
    EXPECT_EQ(html_reader_says(dir_ / "b.html", dir_ / "xmllint.txt"), "") << file;
  }
}

// Whether the replay draws: a slide entry draws only inside a layout table;
// the metafile device opens its applet first.
TEST_F(Graphs, ReplayFlagByDeviceTypeAndLayout) {
  struct Case {
    const char* device;
    const char* type;
    bool table;
    int32_t flag;
  };
  const Case cases[] = {{"PNG", "", false, 1},       {"PNG", "GSLIDE", false, 0}, {"PNG", "gslide", true, 1},
                        {"JAVAMETA", "GSLIDE", false, 0}, {"JAVAMETA", "GSLIDE", true, 1}, {"JAVAMETA", "GRSEG", false, 1}};
  for (const Case& c : cases) {
    GraphicsControlBlock* options = gzcomget();
    ASSERT_NE(options, nullptr);
    options->options = c.table ? gcb::layout_table : 0;
    replay_->calls.clear();
    open(c.device, graphs_.string(), c.type);
    ASSERT_EQ(graph(), 0) << log_;
    ASSERT_EQ(replay_->calls.size(), 1u);
    EXPECT_EQ(replay_->calls[0].first_mark, c.flag) << c.device << " " << c.type << " " << c.table;
    const std::string file = finish_and_read("b.html");
    EXPECT_EQ(html_reader_says(dir_ / "b.html", dir_ / "xmllint.txt"), "") << file;
  }
}

// A blank graph directory counts as none: the body's directory is used.
TEST_F(Graphs, BlankGraphDirectoryIsNone) {
  open("PNG", "   ");
  ASSERT_EQ(graph(), 0) << log_;
  ASSERT_EQ(replay_->calls.size(), 1u);
  EXPECT_EQ(replay_->calls[0].directory, "");
}

// A replay that fails leaves the graph out: a warning names the entry, the
// status goes back to the view, and the layout the graph opened is closed.
TEST_F(Graphs, FailedReplayIsReportedAndLeavesTheGraphOut) {
  for (int32_t table : {0, 1}) {
    GraphicsControlBlock* options = gzcomget();
    ASSERT_NE(options, nullptr);
    options->options = table ? gcb::layout_table : 0;
    for (const char* device : {"PNG", "JAVAMETA"}) {
      replay_->fail = st::entry_not_found;
      log_.clear();
      open(device, graphs_.string());
      EXPECT_EQ(graph(), st::entry_not_found);
      EXPECT_EQ(count_in_log("WARNING: The graph WORK.GSEG.Sales is missing"), 1) << log_;
      const std::string file = finish_and_read("b.html");
      EXPECT_EQ(file.find("<img"), std::string::npos) << file;
      EXPECT_EQ(file.find("<TABLE") == std::string::npos, file.find("</TABLE>") == std::string::npos) << file;
      EXPECT_EQ(file.find("<APPLET") == std::string::npos, file.find("</APPLET>") == std::string::npos) << file;
      EXPECT_EQ(html_reader_says(dir_ / "b.html", dir_ / "xmllint.txt"), "") << file;
    }
  }
}

// The metafile applet device: the applet opens before the replay, which fills
// its MetaCodes parameter, and closes after it; its size is the graphics
// options' when they give one.
TEST_F(Graphs, MetafileAppletAroundTheReplay) {
  GraphicsControlBlock* options = gzcomget();
  ASSERT_NE(options, nullptr);
  options->width_set = 1;
  options->width_pixels = 300;
  open("JAVAMETA", graphs_.string());
  ASSERT_EQ(send(adapter_, sel::set_onload, {item_i32(0, 2)}), 0);
  ASSERT_EQ(graph(), 0) << log_;
  const std::string file = finish_and_read("b.html");
  const size_t applet = file.find("<APPLET NAME=\"GIDX\"");
  ASSERT_NE(applet, std::string::npos) << file;
  EXPECT_NE(file.find(" <PARAM NAME=\"MetaCodes\" VALUE=\"\">\n"
                      "Sorry, there was a problem displaying the applet in your browser.\n</APPLET>\n",
                      applet),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find("<img"), std::string::npos) << file;
  EXPECT_NE(file.find(" Width=300\n Height=481\n", applet), std::string::npos) << file;
  ASSERT_EQ(replay_->calls.size(), 1u);
  EXPECT_EQ(replay_->calls[0].first_mark, 1);
}

}  // namespace
