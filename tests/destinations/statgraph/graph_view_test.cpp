// The generic graph view: a compiled template over a stored three-column
// output written as the graph description, in one file and in two; the
// description's parts in order, an output without rows, the graph's size.
#include "view_fixture.h"

namespace {
using namespace testing_support::graph_view;

constexpr std::string_view kScatter =
    "layout overlay; scatterplot x=Height y=Born / datalabel=Name; endlayout;";

class GraphView : public GraphViewTest {
 protected:
  // Three rows: a text with characters XML reserves, a blank text, a missing date.
  void three_rows(ThreeColumns* row) {
    const ThreeColumns rows[] = {{1.5, "Ann & <Bo>", 0}, {172.25, "   ", 365}, {160, "Cy", host_missing_value('.')}};
    for (const ThreeColumns& r : rows) {
      *row = r;
      ASSERT_EQ(put(), 0) << log_;
    }
  }
};

TEST_F(GraphView, TheTwoFileDescriptionEqualsItsGoldenAndIsValid) {
  ThreeColumns row;
  three_columns(&row);
  view(graph(kScatter), two_files());
  three_rows(&row);
  ASSERT_EQ(end(), 0) << log_;
  finish_view();
  const std::string data = read(file("data.xml")), described = read(file("view.xml"));
  expect_golden(data, "two_files_data.xml");
  expect_golden(described, "two_files_view.xml");
  EXPECT_EQ(schema_errors(file("data.xml")), "");
  EXPECT_EQ(schema_errors(file("view.xml")), "");
  // The data file holds only the data, the view file only the document.
  EXPECT_EQ(data.find("StatDocument"), std::string::npos);
  EXPECT_EQ(described.find("StatDataList"), std::string::npos);
}

TEST_F(GraphView, TheOneFileDescriptionEqualsItsGoldenAndIsValid) {
  ThreeColumns row;
  three_columns(&row);
  view(graph(kScatter), one_file());
  three_rows(&row);
  ASSERT_EQ(end(), 0) << log_;
  finish_view();
  const std::string made = read(file("graph.xml"));
  expect_golden(made, "one_file.xml");
  EXPECT_EQ(schema_errors(file("graph.xml")), "");
  EXPECT_LT(made.find("<StatGraphXMLData>"), made.find("<StatGraphXMLView>"));
}

TEST_F(GraphView, AnOutputWithoutRowsStillWritesTheWholeDescription) {
  ThreeColumns row;
  three_columns(&row);
  view(graph(kScatter), one_file());
  ASSERT_EQ(end(), 0) << log_;
  finish_view();
  const std::string made = read(file("graph.xml"));
  EXPECT_EQ(schema_errors(file("graph.xml")), "");
  for (const char* part : {"<StatVariable ", "<StatEmbeddedData>", "</StatEmbeddedData>", "<StatStyleScheme",
                           "<StatGraph>", "<StatScatter ", "</StatGraphXMLView>"})
    EXPECT_NE(made.find(part), std::string::npos) << part << "\n" << made;
  EXPECT_EQ(made.find("<V"), std::string::npos);
}

TEST_F(GraphView, AGraphOfNoSizeWritesNeitherWidthNorHeight) {
  struct Case {
    const char* options;
    const char* wanted;
  };
  const Case cases[] = {{"", "<StatGraph>"}, {" / width=0 height=0", "<StatGraph>"},
                        {" / width=300 height=200", "<StatGraph height=\"200\" width=\"300\">"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ThreeColumns row;
    three_columns(&row);
    view(graph(std::string("layout overlay") + c.options + "; scatterplot x=Height y=Born; endlayout;"), one_file());
    ASSERT_EQ(end(), 0) << log_;
    finish_view();
    EXPECT_NE(read(file("graph.xml")).find(c.wanted), std::string::npos) << read(file("graph.xml"));
    host_delete(data_);
    data_ = nullptr;
  }
}

}  // namespace
