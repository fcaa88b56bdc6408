// A graph holding every kind of element stored into a template store and
// restored: the same bytes when stored again, the same description events,
// and the events nest into well-formed XML (checked by xmllint).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;
using Events = std::vector<std::string>;

std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '"') out += "&quot;";
    else out += ch;
  }
  return out;
}

// The events as XML: a start opens an element, a finish closes it, a complete
// event is an empty element. Entry kinds that are started and never finished
// are empty elements too (the graph tagset writes them so).
std::string as_xml(const Events& lines) {
  static const std::regex split(" (?=[A-Za-z0-9_]+=)");
  static const std::vector<std::string> kOpenOnly = {"StatEntryLabel", "StatEntrySymbols", "StatEntryValues"};
  std::string xml = "<Graph>\n";
  for (const std::string& line : lines) {
    std::vector<std::string> parts(std::sregex_token_iterator(line.begin(), line.end(), split, -1), {});
    const std::string head = parts[0];
    const std::string kind = head.substr(0, head.find(' '));
    const std::string name = head.substr(head.find(' ') + 1);
    if (kind == "finish") {
      xml += "</" + name + ">\n";
      continue;
    }
    xml += "<" + name;
    for (size_t i = 1; i < parts.size(); ++i) {
      const size_t eq = parts[i].find('=');
      xml += " " + parts[i].substr(0, eq) + "=\"" + escaped(parts[i].substr(eq + 1)) + "\"";
    }
    const bool open_only = std::find(kOpenOnly.begin(), kOpenOnly.end(), name) != kOpenOnly.end();
    xml += kind == "complete" || open_only ? "/>\n" : ">\n";
  }
  return xml + "</Graph>\n";
}

class FullTree : public StatGraphTest {
 protected:
  void SetUp() override {
    StatGraphTest::SetUp();
    columns({"X", "Y"});
  }
  Object* with(Object* o, std::initializer_list<std::pair<int16_t, std::string_view>> texts) {
    for (const auto& [id, text] : texts) set_text(o, id, text);
    return o;
  }
  Object* entry(int32_t kind, std::string_view text) { return with(element("StgEntry", kind), {{attr::textvalue, text}}); }

  // An overlay with a scatter and a series plot, an axis, a discrete legend,
  // a title, a conditional block and a scatter-plot matrix.
  Object* tree() {
    Object* overlay = element("StgLayout", 3);
    Object* scatter = with(element("StgScatterPlot"), {{attr::xvar, "X"}, {attr::yvar, "Y"}, {attr::legendlabel, "'Fit'"}});
    flag(scatter, attr::markers, true);
    add(overlay, scatter);
    Object* series = with(element("StgSeriesPlot"), {{attr::xvar, "X"}, {attr::yvar, "Y"}});
    names(graph2d_data(series)->tips, {"X", "Q"});
    names(graph2d_data(series)->second_names, {"extra"});
    add(overlay, series);
    add(overlay, with(element("StgAxis", 2), {{attr::label, "Weight & height"}}));
    Object* legend = with(element("StgLegend", 0), {{attr::legend_graphname, "S1"}});
    add(legend, entry(5, "in legend"));
    add(overlay, legend);
    Object* title = entry(8, "'Title'");
    add(title, entry(5, "sub"));
    add(title, entry(3, "X"));
    add(overlay, title);
    Object* block = element("StgCondBlock");
    set_text(block, attr::condition, "1");
    add(block, with(element("StgNeedlePlot"), {{attr::xvar, "X"}}));
    EXPECT_EQ(send(block, sel::use_else_block), 0);
    add(block, with(element("StgFringePlot"), {{attr::xvar, "X"}}));
    add(overlay, block);
    Object* matrix = element("StgScatterMatrix");
    names(matrix_data(matrix)->variables, {"X", "Y"});
    set_item(matrix, item_i32(attr::histogram_switch, 1));
    add(overlay, matrix);
    return overlay;
  }
  Events written(Object* g) { return events(g, {}, dictionary(), style()); }
};

TEST_F(FullTree, StoredAndRestoredGivesTheSameBytesAndEvents) {
  Object* g = graph();
  ASSERT_EQ(stg_set_root(g, tree()), 0);
  const Events first = written(g);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "start StatLayoutOverlay");
  // A legend keeps its kind, and one with children starts and finishes around them.
  EXPECT_NE(std::find(first.begin(), first.end(), "start StatDiscreteLegend graphname=S1"), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), "finish StatDiscreteLegend"), first.end());

  ASSERT_EQ(persist(g, "tree"), 0);
  Object* back = restore("StatGraph", "tree");
  EXPECT_EQ(written(back), first);
  ASSERT_EQ(persist(back, "again"), 0);
  EXPECT_EQ(stored("again"), stored("tree"));

  const std::string path = testing::TempDir() + "statgraph_tree.xml";
  std::ofstream(path) << as_xml(first);
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << as_xml(first);
}
}  // namespace
