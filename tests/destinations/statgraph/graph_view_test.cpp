// The generic graph view: a compiled template over a stored three-column
// output written as the graph description, in one file and in two; the
// description's parts in order, an output without rows, the graph's size,
// the user formats the variables name.
#include "host/services/format_submission.h"
#include "host/stores/files.h"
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

// A variable whose format is a user format carries the format's ranges into
// the description, between the style scheme and the graph; a format name that
// is the host's own or that no catalog holds carries none; one whose catalog
// entry is damaged is passed over with a warning, and the graph is still
// described whole.
TEST_F(GraphView, TheUserFormatAVariableNamesIsDescribedBeforeTheGraph) {
  int32_t completion = -1;
  ASSERT_EQ(host_run_format_source("PROC FORMAT; VALUE sizes LOW-<10='small' 10-20='mid & <ok>' OTHER='big'; RUN;",
                                   &completion),
            0)
      << log_;
  ASSERT_EQ(completion, 0) << log_;
  // A header record too short to read.
  const FileNameBlock b = file_name_block("WORK", "FORMATS", "BROKEN", "FORMAT  ", file_write);
  HostFile* f = nullptr;
  ASSERT_EQ(xhoopen(&b, &f), 0);
  const uint8_t short_header[3] = {0, 1, 0};
  ASSERT_EQ(xhowrit(f, short_header, 3, 1), 0);
  ASSERT_EQ(xhoclos(f), 0);

  struct Case {
    const char* format;
    std::vector<std::string> ranges;  // the StatFormatRange elements wanted, in order
    bool warned;
  };
  const Case cases[] = {
      {"SIZES",
       {R"(<StatFormatRange end="10" endexclusive="true" label="small" labeltype="Text" start="LOW"/>)",
        R"(<StatFormatRange end="20" label="mid &amp; &lt;ok&gt;" labeltype="Text" start="10"/>)",
        R"(<StatFormatRange label="big" labeltype="Text" other="true"/>)"},
       false},
      {"DATE", {}, false},
      {"NOSUCH", {}, false},
      {"BROKEN", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    log_.clear();
    ThreeColumns row;
    three_columns(&row, c.format);
    view(graph(kScatter), two_files());
    three_rows(&row);
    ASSERT_EQ(end(), 0) << log_;
    finish_view();
    const std::string made = read(file("view.xml"));
    EXPECT_EQ(schema_errors(file("view.xml")), "") << made;
    const size_t format = made.find("<StatUserFormat");
    EXPECT_EQ(format != std::string::npos, !c.ranges.empty()) << made;
    if (!c.ranges.empty()) {
      EXPECT_NE(made.find(R"(<StatUserFormat name="SIZES" type="Numeric">)"), std::string::npos) << made;
      EXPECT_LT(made.find("</StatStyleScheme>"), format);
      EXPECT_LT(format, made.find("<StatGraphView"));
      size_t at = format;
      for (const std::string& range : c.ranges) {
        const size_t found = made.find(range, at);
        EXPECT_NE(found, std::string::npos) << range << "\n" << made;
        at = found == std::string::npos ? at : found;
      }
    }
    EXPECT_EQ(log_.find("The user format BROKEN could not be read") != std::string::npos, c.warned) << log_;
    EXPECT_NE(made.find("<StatScatter"), std::string::npos) << "the graph is described whole";
    host_delete(data_);
    data_ = nullptr;
  }
}

}  // namespace
