// What the plots write into a graph description: the fifteen plot elements
// with their own options, the options every plot shares (variables, bounds,
// labels, data tips, flags) and the error bars.
#include <gtest/gtest.h>

#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;
using Events = std::vector<std::string>;

// Each test sets options on a plot, makes it the root of a graph and checks the start event that
// results, in some cases with the finish or a child. The dictionary decides how an option's text
// is read: six names are columns, K is a constant of 2 and U is a column matched to nothing.
// Dynamic-variable tables can be passed as well, and names are replaced from them before the
// column check. Expected lines go through keyed, because the recorder lists attributes by name and
// not in the order they were set.
class PlotElements : public StatGraphTest {
 protected:
  void SetUp() override {
    StatGraphTest::SetUp();
    columns({"X", "Y", "Z", "G", "LOW", "HIGH"});
    number_constant("K", 2);
    term("U", 5, item_of(0, 0), 1);  // known to the view, matched to nothing
  }
  // Suits options that are stored as text. Flags, integers and the list of tips are set on the
  // returned plot afterwards, before it is written.
  Object* plot(std::string_view cls, std::initializer_list<std::pair<int16_t, std::string_view>> options) {
    Object* p = element(cls);
    for (const auto& [id, text] : options) set_text(p, id, text);
    return p;
  }
  Events written(Object* root, std::vector<Object*> tables = {}) {
    return events(graph_of(root), std::move(tables), dictionary(), style());
  }
};

TEST_F(PlotElements, EachPlotWritesItsElementWithItsOwnOptions) {
  // The same kind of text is treated differently from plot to plot, and the rows pin this down. K
  // as a band's yupper or an ellipse's origin_x is written as 2, but a vector's origin_x gives
  // xorigin=K, and a scatter's yerrorupper writes nothing. X as a line's slope becomes slopevar=X,
  // while a column as an ellipse's origin_y is dropped. Texts that are not usable, such as "abc"
  // for semimajor or " 3" with its leading blank for ylower, leave no attribute.
  struct Case {
    const char* cls;
    std::vector<std::pair<int16_t, std::string_view>> options;
    std::vector<std::pair<int16_t, bool>> flags;
    // Every row has noaxis=false although none sets it, since a plot writes that flag even when it
    // is unset. On the surface plot the column G as topcolorgroup keeps topcolor out of the event.
    std::string start;  // the element's start event; its finish follows
  } cases[] = {
      {"StgBandPlot",
       {{attr::xvar, "X"}, {attr::xupper, "1.5"}, {attr::xlower, "LOW"}, {attr::yupper, "K"}, {attr::ylower, " 3"},
        {attr::modelname, "fit"}},
       {{attr::fill, true}, {attr::plot_lines, false}},
       "StatBand xvar=X noaxis=false fill=true xupper=1.5 xlowervar=LOW yupper=2 modelname=fit lines=false"},
      {"StgBarChart",
       {{attr::xvar, "X"}, {attr::outlinecolor, "red"}, {attr::barwidth, "0.5"}, {attr::xerrorupper, "HIGH"},
        {attr::yerrorcolor, "K"}, {attr::yerrorpattern, "dash"}},
       {},
       "StatBar xvar=X noaxis=false xerroruppervar=HIGH yerrorcolorvar=K yerrorpattern=dash outlinecolor=red "
       "barwidth=0.5"},
      {"StgBVHistogram", {{attr::xvar, "X"}, {attr::yvar, "Y"}}, {}, "StatBVHistogram xvar=X yvar=Y noaxis=false"},
      {"StgBoxPlot",
       {{attr::yvar, "Y"}, {attr::statvar, "K"}, {attr::boxsize, ".4"}, {attr::box_connect, "MEAN"}},
       {{attr::extreme, true}, {attr::notches, false}},
       "StatBox yvar=Y noaxis=false extreme=true boxsize=.4 connect=MEAN notches=false"},
      {"StgContourPlot",
       {{attr::xvar, "X"}, {attr::yvar, "Y"}, {attr::zvar, "Z"}, {attr::nlevels, "10"}},
       {{attr::gridded, true}},
       "StatContour xvar=X yvar=Y zvar=Z noaxis=false nlevels=10 gridded=true"},
      {"StgEllipsePlot",
       {{attr::slope, "0.5"}, {attr::semimajor, "abc"}, {attr::origin_x, "K"}, {attr::origin_y, "X"}},
       {{attr::plot_lines, true}},
       "StatEllipse noaxis=false slope=0.5 xorigin=2 lines=true"},
      {"StgHistogram",
       {{attr::xvar, "X"}, {attr::plot_scale, "PERCENT"}, {attr::fillcolor, "blue"}},
       {{attr::endlabels, false}},
       "StatHistogram xvar=X fillcolor=blue noaxis=false scale=PERCENT endlabels=false"},
      {"StgLinePlot",
       {{attr::name, "ref"}, {attr::slope, "X"}, {attr::yintercept, "K"}, {attr::xintercept, "U"}},
       {},
       "StatLineParm name=ref noaxis=false slopevar=X yintercept=2"},
      {"StgNeedlePlot", {{attr::xvar, "X"}, {attr::yvar, "Y"}}, {}, "StatNeedle xvar=X yvar=Y noaxis=false"},
      {"StgFringePlot", {{attr::xvar, "X"}}, {}, "StatFringe xvar=X noaxis=false"},
      {"StgSeriesPlot", {{attr::xvar, "X"}, {attr::groupvar, "G"}}, {}, "StatSeries xvar=X groupvar=G noaxis=false"},
      {"StgScatterPlot",
       {{attr::xvar, "X"}, {attr::yvar, "Y"}, {attr::xerrorlower, "LOW"}, {attr::yerrorupper, "K"}},
       {},
       "StatScatter xvar=X yvar=Y noaxis=false xerrorlowervar=LOW"},
      {"StgStepPlot", {{attr::xvar, "X"}, {attr::justify, "LEFT"}}, {{attr::join, true}},
       "StatStep xvar=X noaxis=false justify=LEFT join=true"},
      {"StgSurfacePlot",
       {{attr::topcolorgroup, "G"}, {attr::topcolor, "red"}, {attr::bottomcolorgroup, "K"},
        {attr::bottomcolor, "blue"}, {attr::plot_display, "FILL"}},
       {},
       "StatSurface noaxis=false topcolorgroup=G display=FILL"},
      {"StgVectorPlot",
       {{attr::origin_x, "K"}, {attr::origin_y, "Y"}, {attr::arrowshape, "BARBED"}},
       {{attr::equated, true}},
       "StatVector noaxis=false xorigin=K yoriginvar=Y arrowshape=BARBED equated=true"},
  };
  for (const Case& c : cases) {
    Object* p = element(c.cls);
    for (const auto& [id, text] : c.options) set_text(p, id, text);
    for (const auto& [id, on] : c.flags) flag(p, id, on);
    // The element name is the text up to the first blank, so "StatBand xvar=X ..." gives
    // "StatBand". A row must therefore have at least one attribute after the name, which
    // noaxis=false provides.
    const std::string element_name = c.start.substr(0, c.start.find(' '));
    // A plot without children still sends a start and a finish, not one complete event.
    EXPECT_EQ(written(p), keyed({"start " + c.start, "finish " + element_name})) << c.cls;
  }
}

// "lines" off asks the engine to drop the outline only of a filled plot.
TEST_F(PlotElements, LinesOffIsWrittenOnlyForFilledPlots) {
  struct Case {
    const char* cls;
    int fill;   // -1 not set
    int lines;  // -1 not set
    const char* want;
  } cases[] = {
      {"StgBandPlot", 1, 0, "start StatBand noaxis=false fill=true lines=false"},
      {"StgBandPlot", 0, 0, "start StatBand noaxis=false fill=false"},
      {"StgBandPlot", -1, 0, "start StatBand noaxis=false"},
      {"StgEllipsePlot", -1, 1, "start StatEllipse noaxis=false lines=true"},
      {"StgEllipsePlot", 1, -1, "start StatEllipse noaxis=false fill=true"},
  };
  for (const Case& c : cases) {
    Object* p = element(c.cls);
    if (c.fill >= 0) flag(p, attr::fill, c.fill == 1);
    // Lines on is written whatever the fill is, as the ellipse with no fill shows. Lines off needs
    // fill to be on: with fill off or unset, the expected event has no lines attribute at all.
    if (c.lines >= 0) flag(p, attr::plot_lines, c.lines == 1);
    EXPECT_EQ(written(p).front(), keyed(c.want)) << c.cls << " fill " << c.fill << " lines " << c.lines;
  }
}

TEST_F(PlotElements, BoundsAreLiteralsColumnsOrNothing) {
  // A number goes under xmin and a matched column under xminvar, so a reader can tell the two
  // apart by the key. The last two rows expect neither key.
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"10", "start StatScatter noaxis=false xmin=10"},
      {"LOW", "start StatScatter noaxis=false xminvar=LOW"},
      {"K", "start StatScatter noaxis=false"},  // a constant the data section resolves
      {"U", "start StatScatter noaxis=false"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(plot("StgScatterPlot", {{attr::xmin, c.text}})).front(), keyed(c.want)) << c.text;
}

TEST_F(PlotElements, VariablesAreWrittenOnlyWhenTheyAreColumns) {
  // Three of the five names are dropped for different reasons: K is a constant, NOSUCH is not in
  // the dictionary and U is a column without a match. Only Z and G remain.
  Object* p = plot("StgScatterPlot", {{attr::xvar, "K"}, {attr::yvar, "NOSUCH"}, {attr::zvar, "Z"},
                                      {attr::markercolorvar, "G"}, {attr::datalabelvar, "U"}});
  // Setting noaxis replaces the false that is otherwise written, so the key still appears once.
  set_item(p, item_i32(attr::noaxis, 1));
  EXPECT_EQ(written(p).front(), keyed("start StatScatter zvar=Z markercolorvar=G noaxis=true"));
}

// Quotes come off, a doubled quote becomes one, and the document cleans the
// text once, or twice when it asks for it.
TEST_F(PlotElements, LabelsAreUnquotedAndCleanedOnceOrTwice) {
  // Traced for the first text: unquoting 'A&B''s' gives A&B's, one cleaning gives A&amp;B's, and a
  // second cleaning escapes the new ampersand again, giving A&amp;amp;B's. A text without quotes
  // is only cleaned.
  struct Case {
    const char* stored;
    int32_t mode;
    const char* want;
  } cases[] = {
      {"'A&B''s'", 0, "legendlabel=A&amp;B's"},
      {"'A&B''s'", 1, "legendlabel=A&amp;amp;B's"},
      {"\"say \"\"hi\"\"\"", 0, "legendlabel=say \"hi\""},
      {"plain<", 0, "legendlabel=plain&lt;"},
  };
  for (const Case& c : cases) {
    // The recording document reports this value as an attribute, and the writer asks for it to
    // choose between one cleaning and two. The fixture sets it back to 0 before each test.
    clean_mode() = c.mode;
    const std::string line = written(plot("StgSeriesPlot", {{attr::legendlabel, c.stored}})).front();
    EXPECT_EQ(line, keyed(std::string("start StatSeries ") + c.want + " noaxis=false")) << c.stored;
  }
  // A first result too long for the second cleaning is a failure.
  clean_mode() = 1;
  // Each ampersand grows to five characters, so the 200 become 1000 after the first cleaning.
  Object* g = graph_of(plot("StgSeriesPlot", {{attr::legendlabel, std::string(200, '&')}}));
  AttributeItem array = item_of(attr::positional, 26);
  // The call is made by hand because the events helper expects status 0. The order is fixed:
  // document, dynamic-variable tables, string manager, dictionary, style.
  AttributeItem items[5] = {item_obj(attr::positional, document_), array, item_obj(attr::positional, manager_),
                            item_obj(attr::positional, dictionary()), item_obj(attr::positional, style())};
  EXPECT_EQ(send(g, sel::script_out, items), static_cast<Status>(0x80122252u));
}

TEST_F(PlotElements, TipsKeepOnlyColumnsAfterDynamicReplacement) {
  // Maps the dynamic variable N to the name Z. The value is a string handle, which is the form a
  // tip's name has in its list.
  Object* n_is_z = dynamic_table("N", [&] {
    AttributeItem it = item_of(0, ty::handle);
    it.v.ptr = handle("Z");
    return it;
  }());
  struct Case {
    std::initializer_list<std::string_view> tips;
    const char* want;
  } cases[] = {
      {{"X", "K", "Y"}, "start StatScatter noaxis=false tip=X Y"},
      {{"K", "U", "NOSUCH"}, "start StatScatter noaxis=false"},
      {{"N", "G"}, "start StatScatter noaxis=false tip=Z G"},
  };
  for (const Case& c : cases) {
    Object* p = element("StgScatterPlot");
    // Tips are a list of name handles and not a text attribute, so they are appended to the plot's
    // own list. Names that survive are joined with blanks in list order, and if none survives the
    // tip attribute is left out. N passes the column check only because it has become Z by then.
    names(graph2d_data(p)->tips, c.tips);
    EXPECT_EQ(written(p, {n_is_z}).front(), keyed(c.want));
  }
  // A dynamic variable that is not text cannot name a tip.
  Object* p = element("StgScatterPlot");
  names(graph2d_data(p)->tips, {"M"});
  Object* g = graph_of(p);
  // The argument array points into this vector, so the vector has to stay alive and unchanged
  // until the send below returns. M holds the number 1 where a name is needed.
  std::vector<Object*> tables = {dynamic_table("M", item_double(0, 1))};
  AttributeItem array = item_of(attr::positional, 26);
  array.v.counted.len = 1;
  array.p.ptr = tables.data();
  AttributeItem items[5] = {item_obj(attr::positional, document_), array, item_obj(attr::positional, manager_),
                            item_obj(attr::positional, dictionary()), item_obj(attr::positional, style())};
  EXPECT_EQ(send(g, sel::script_out, items), static_cast<Status>(0x80122252u));
}

TEST_F(PlotElements, StyleReferencesResolveOrWriteNothing) {
  // The style is keyed by upper-case element names, while the plot refers to GraphData1 and
  // graphdata1. Both must find this element, so the reference's case may not matter.
  style_colour("GRAPHDATA1", attr::linecolor, "darkBlue");
  style_text("GRAPHDATA1", attr::markersymbol, "CircleFilled");
  // Only the first two references resolve. The others fail in separate ways: the element has no
  // record for the attribute, the element does not exist, or the name after the colon is unknown.
  // Each leaves its attribute out without failing the write. A text with no reference, such as
  // 2px, is written as it is.
  Object* p = plot("StgSeriesPlot", {{attr::linecolor, "GraphData1:LINE"},
                                     {attr::markersymbol, "graphdata1:markersymbol"},
                                     {attr::fillcolor, "GraphData1:FOREGROUND"},
                                     {attr::markercolor, "NoSuchElement:LINECOLOR"},
                                     {attr::markersize, "GraphData1:NOSUCHNAME"},
                                     {attr::linethickness, "2px"}});
  EXPECT_EQ(written(p).front(),
            keyed("start StatSeries linecolor=DARKBLUE linethickness=2px markersymbol=CircleFilled noaxis=false"));
}

// Children of a plot are written inside its element.
TEST_F(PlotElements, ChildrenAreWrittenInsideThePlot) {
  Object* p = plot("StgScatterPlot", {{attr::xvar, "X"}});
  add(p, mark());
  // The mark's event has no xvar because it fills a collection of its own, so the plot's options
  // are not repeated on it.
  EXPECT_EQ(written(p), keyed({"start StatScatter xvar=X noaxis=false", "complete StatMark", "finish StatScatter"}));
}
}  // namespace
