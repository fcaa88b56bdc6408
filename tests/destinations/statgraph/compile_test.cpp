// Graph templates compiled from source: the element tree they write, the
// records their option expressions make, the statements refused where they
// stand, and the listing that compiles to the same graph again.
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "host/core/pools.h"

namespace {
using namespace testing_support::statgraph;

class GraphCompile : public GraphCompileTest {
 protected:
  // Each source fails its definition; the log names the failure.
  void expect_refused(std::initializer_list<const char*> sources, std::string_view message = {}) {
    for (const char* source : sources) {
      // The log gathers over compiles, so it is emptied for each source; a message left by an
      // earlier one would otherwise satisfy the search below.
      log_clear();
      ParseControl control{};
      compile(source, &control);
      EXPECT_GE(control.state, parse_state::failed) << source << log();
      EXPECT_NE(log().find(message), std::string::npos) << source << log();
    }
  }
  std::vector<std::string> written(Object* g) {
    // These are the columns the sources below plot. They are set up before the events run, and a
    // test whose graph needs further names has to add them itself first.
    columns({"HEIGHT", "WEIGHT", "SEX", "AGE"});
    return events(g, {}, dictionary());
  }
};

// Looks for a part of a line, so a test can name one element or a few attributes without spelling
// out the rest of the event.
bool has(const std::vector<std::string>& lines, std::string_view wanted) {
  for (const std::string& l : lines)
    if (l.find(wanted) != std::string::npos) return true;
  return false;
}

// ---- The grammar ----

TEST_F(GraphCompile, EveryWordOfTheGrammarIsInTheVocabulary) {
  ASSERT_NE(stgstgr(), nullptr) << log();
  const auto vocabulary = stg_vocabulary();
  // The count and the two end words pin the table: adding or dropping a vocabulary word means
  // changing this number too.
  ASSERT_EQ(vocabulary.size(), 625u);
  EXPECT_STREQ(vocabulary.front(), "endjb");
  EXPECT_STREQ(vocabulary.back(), "$$$");
  const std::string_view grammar = stg_grammar_text();
  for (size_t at = grammar.find('\''); at != std::string_view::npos; at = grammar.find('\'', at + 1)) {
    const size_t end = grammar.find('\'', at + 1);
    const std::string_view word = grammar.substr(at + 1, end - at - 1);
    // Moves on to the closing quote, so that the next search starts behind it. Without this the
    // text between two quoted words would be taken for a word.
    at = end;
    bool known = false;
    for (const char* v : vocabulary) known = known || word == v;
    EXPECT_TRUE(known) << word;
  }
}

TEST_F(GraphCompile, EveryOptionWordNamesTheAttributeItSets) {
  const std::string_view grammar = stg_grammar_text();
  for (std::string_view rule : {"data_word =", "text_word =", "style_word =", "switch_word ="}) {
    const size_t from = grammar.find(rule);
    ASSERT_NE(from, std::string_view::npos) << rule;
    // The rule's body runs from its name to the next semicolon, so the words of the rules after it
    // are not checked here.
    const std::string_view body = grammar.substr(from, grammar.find(';', from) - from);
    for (size_t at = body.find('\''); at != std::string_view::npos; at = body.find('\'', at + 1)) {
      const size_t end = body.find('\'', at + 1);
      // An answer of 0 means that the word sets no attribute, so an option word added to one of
      // these rules needs its attribute as well.
      EXPECT_NE(stg_option_attribute(body.substr(at + 1, end - at - 1)), 0) << body.substr(at + 1, end - at - 1);
      at = end;
    }
  }
}

// ---- Element trees ----

struct TreeCase {
  const char* source;
  std::vector<const char*> lines;  // event lines that must be written, in order
};

TEST_F(GraphCompile, SourcesWriteTheirElementTrees) {
  const TreeCase cases[] = {
      {"layout overlay; scatterplot x=HEIGHT y=WEIGHT / markercolor=red; endlayout;",
       {"start StatLayoutOverlay", "start StatScatter markercolor=red noaxis=false xvar=HEIGHT yvar=WEIGHT",
        "finish StatScatter", "finish StatLayoutOverlay"}},
      {"layout gridded / columns=2; entrytitle \"Weights\"; layout overlay; seriesplot x=AGE y=WEIGHT; "
       "endlayout; endlayout;",
       {"start StatLayoutGridded columns=2", "start StatTitle", "complete StatETerm textvalue=Weights",
        "finish StatTitle", "start StatLayoutOverlay", "start StatSeries noaxis=false xvar=AGE yvar=WEIGHT"}},
      {"layout lattice; rowaxes; axiscomp / label=\"Y\"; endrowaxes; endlayout;",
       {"start StatLayoutLattice", "StatAxis"}},
  };
  for (const TreeCase& tc : cases) {
    ParseControl control{};
    Object* g = compile(tc.source, &control);
    EXPECT_EQ(control.state, parse_state::ok) << tc.source << "\n" << log();
    std::string all;
    for (const std::string& l : written(g)) all += l + "\n";
    size_t at = 0;
    for (const char* wanted : tc.lines) {
      // Each search goes on from the previous hit: the wanted lines must come in this order, but
      // other events may stand between them.
      at = all.find(wanted, at);
      ASSERT_NE(at, std::string::npos) << wanted << " in\n" << tc.source << "\n" << all;
    }
  }
}

TEST_F(GraphCompile, PlotsLegendsAndEntriesAtTemplateLevelStopTheDefinition) {
  for (const char* source : {"scatterplot x=A y=B; layout overlay; endlayout;", "discretelegend 'a';",
                             "entrytitle 'x';", "if (A) ; endif;", "endlayout;"}) {
    // Each source opens with the statement to be refused, which is why the position is the same
    // for all of them.
    expect_refused({source}, "not allowed where it stands at line 1 column 1");
    // Nothing after the refused statement is compiled.
    ParseControl control{};
    // The first source has a well-formed overlay after the refused plot; a root here would mean
    // that the parse had gone on to it.
    EXPECT_EQ(data(compile(source, &control))->root, nullptr) << source;
  }
}

TEST_F(GraphCompile, AnAxisStatementBelongsInAnAxisLayout) {
  ParseControl control{};
  Object* g = compile("layout lattice; rowaxes; axiscomp; endrowaxes; columnaxes; axiscomp; endcolumnaxes; "
                      "endlayout;",
                      &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  const std::vector<std::string> lines = written(g);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  // ROWAXES holds a Y axis, COLUMNAXES an X axis.
  EXPECT_TRUE(has(lines, "StatLayoutRowAxis")) << all;
  Object* lattice = data(g)->root;
  ASSERT_NE(lattice, nullptr);
  // Lists count from 1, and ROWAXES is the first statement inside the lattice, so this child is
  // the row axes.
  Object* rows = stg_list_at(layout_data(lattice)->children, 1, ty::object).v.obj;
  ASSERT_NE(rows, nullptr);
  // The number selects the axis: 2 is the Y axis and 0 the X axis, the one XAXISOPTS makes in the
  // next test. The same AXISCOMP statement becomes one or the other by the block it stands in.
  EXPECT_NE(stg_find_axis(rows, 2), nullptr);
  EXPECT_EQ(stg_find_axis(rows, 0), nullptr);

  // Directly inside an overlay the same statement fails the definition.
  compile("layout overlay; axiscomp; endlayout;", &control);
  EXPECT_GE(control.state, parse_state::failed);
}

TEST_F(GraphCompile, TwoAxisGroupsOfOneKindShareTheAxis) {
  ParseControl control{};
  Object* g = compile("layout overlay / xaxisopts=(label='A') xaxisopts=(integer=true); "
                      "scatterplot x=HEIGHT y=WEIGHT; endlayout;",
                      &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  Object* overlay = data(g)->root;
  ASSERT_NE(overlay, nullptr);
  // Three children would mean that the second XAXISOPTS had made an axis of its own instead of
  // adding to the first one's.
  EXPECT_EQ(stg_count(layout_data(overlay)->children), 2);  // the axis and the plot
  EXPECT_NE(stg_find_axis(overlay, 0), nullptr);
}

TEST_F(GraphCompile, BlocksMustBeClosedByTheirOwnEnd) {
  expect_refused({"layout overlay; scatterplot x=A y=B;"}, "END statement is missing");
  // The first source closes the overlay with another block's end. The second closes it properly,
  // and its surplus ENDLAYOUT then stands at template level.
  expect_refused({"layout overlay; endcell;", "layout overlay; endlayout; endlayout;"}, "not allowed");
}

TEST_F(GraphCompile, ValuesAndNameListsHoldAtMost255Characters) {
  // 25 names of 9 characters and 24 commas: 249; one more name of 5: 255.
  std::string source = "layout overlay; discretelegend";
  for (int i = 0; i < 25; ++i) source += " NAMEXXXXX";
  ParseControl control{};
  compile(source + " ABCDE; endlayout;", &control);
  EXPECT_EQ(control.state, parse_state::ok) << log();
  log_clear();
  // One character more than before: 249, a comma and 6 make 256, the first length that is refused.
  compile(source + " ABCDEF; endlayout;", &control);
  EXPECT_GE(control.state, parse_state::failed);
  EXPECT_NE(log().find("longer than 255"), std::string::npos) << log();
}

// ---- Option expressions ----

TEST_F(GraphCompile, GraphFunctionsAreFoundByExactName) {
  // The second argument is the number of arguments in the call, and 0 answers that the name is no
  // graph function for that number. MEAN is one with a single argument only, so the count has to
  // be passed on correctly.
  EXPECT_EQ(stg_graph_function("MEAN", 1), 15);
  EXPECT_EQ(stg_graph_function("MEAN", 2), 0);  // the row function
  EXPECT_EQ(stg_graph_function("mean", 1), 0);
  EXPECT_EQ(stg_graph_function("BIN", 3), 8);   // not dual-use
  EXPECT_EQ(stg_graph_function("Q1", 1), 21);
  // Q1 and P25 are two names of one function and share its code.
  EXPECT_EQ(stg_graph_function("P25", 0), 21);
  EXPECT_EQ(stg_graph_function("WNLPROB", 1), 57);
}

TEST_F(GraphCompile, ExpressionsBecomeRecords) {
  ParseControl control{};
  Object* g = compile("layout overlay; seriesplot x=(MEAN(HEIGHT)) y=(MEAN(A, B)); "
                      "scatterplot x=(mean(HEIGHT)) y=(HEIGHT/WEIGHT); endlayout;",
                      &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  // Reads as code, result name, level and arguments. The name is the source with its punctuation
  // turned into underscores, MEAN(HEIGHT) giving MEAN_HEIGHT_, and 5 is the argument's kind, the
  // same number HEIGHT is recorded with among the unresolved names below.
  EXPECT_EQ(func_infos(g), (std::vector<std::string>{"15 MEAN_HEIGHT_ 0 [5:HEIGHT]"}));
  const std::vector<std::string> e = expr_infos(g);
  // Four options give one function record and three expressions. The lower-case mean is among the
  // three because graph functions are found by exact name.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], "MEAN_A_B_ 0 MEAN(A, B)");  // MEAN with two arguments stays in the expression
  // Names compare without regard to case: the second one takes a number.
  EXPECT_EQ(e[1].substr(0, 14), "mean_HEIGHT_2 ");
  EXPECT_EQ(e[2], "_HEIGHT_WEIGHT_ 0 HEIGHT / WEIGHT");
  EXPECT_EQ(unresolved(g, "HEIGHT"), 5);
}

TEST_F(GraphCompile, StatisticsTheEngineAlsoKnowsAreGraphFunctionsWithOneArgument) {
  ParseControl control{};
  Object* g = compile("layout overlay; seriesplot x=(MAX(HEIGHT)) y=(MAX(HEIGHT, WEIGHT)); endlayout;", &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  EXPECT_EQ(func_infos(g), (std::vector<std::string>{"14 MAX_HEIGHT_ 0 [5:HEIGHT]"}));
  // The result name keeps the spelling of the source, while the expression's own text shows the
  // function as max.
  EXPECT_EQ(expr_infos(g), (std::vector<std::string>{"MAX_HEIGHT_WEIGHT_ 0 max(HEIGHT, WEIGHT)"}));
}

TEST_F(GraphCompile, NamedArgumentsTakeTheirKinds) {
  // Must come before the compile, which hands over the dictionary only once a name has been
  // declared. NLAGS=LEVEL below depends on it for its kind 2.
  declared({"LEVEL"});
  ParseControl control{};
  Object* g = compile("layout overlay; seriesplot x=AGE y=(ACF(X=HEIGHT, TYPE=HEIGHT, ALPHA=0.05, NLAGS=LEVEL)); "
                      "endlayout;",
                      &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  // The parameter decides the kind: HEIGHT is 5 under X and 4 under TYPE. The generated name stops
  // at 32 characters, just after the first digit of ALPHA's 0.05.
  EXPECT_EQ(func_infos(g),
            (std::vector<std::string>{"40 ACF_X_HEIGHT_TYPE_HEIGHT_ALPHA_0 0 [X=5:HEIGHT, TYPE=4:HEIGHT, ALPHA=1:0.05, "
                                      "NLAGS=2:LEVEL]"}));
  EXPECT_EQ(unresolved(g, "LEVEL"), 2);
}

TEST_F(GraphCompile, ARepeatedSubExpressionIsOneRecordAtItsLargerLevel) {
  // SUM(X) stands nested in the first option (level 1) and alone in the
  // second (level 0): its one record keeps level 1, so it is computed before
  // the expression that needs it.
  ParseControl control{};
  Object* g = compile("layout overlay; seriesplot x=(SUM(X) + 1) y=(SUM(X)); endlayout;", &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  EXPECT_EQ(func_infos(g), (std::vector<std::string>{"33 SUM_X_ 1 [5:X]"}));
  // The one expression is SUM(X) + 1; SUM(X) alone is a function record and adds none.
  ASSERT_EQ(expr_infos(g).size(), 1u);
  // In the other order too.
  g = compile("layout overlay; seriesplot y=(SUM(X)) x=(SUM(X) + 1); endlayout;", &control);
  // Here SUM(X) is met at level 0 first, so the nested use has to raise the level of a record that
  // already exists.
  EXPECT_EQ(func_infos(g), (std::vector<std::string>{"33 SUM_X_ 1 [5:X]"}));
}

TEST_F(GraphCompile, GeneratedNamesAreDistinctAndPredictable) {
  ParseControl control{};
  Object* g = compile("layout overlay; seriesplot x=(A+B) y=(A-B); histogram HEIGHT; endlayout;", &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  const std::vector<std::string> e = expr_infos(g);
  ASSERT_EQ(e.size(), 2u);
  // Operators turn into underscores in a generated name, so A+B and A-B would come out alike if
  // nothing told them apart.
  EXPECT_NE(e[0].substr(0, e[0].find(' ')), e[1].substr(0, e[1].find(' ')));
  // BIN(HEIGHT) is named BIN_HEIGHT_: its columns are BIN_HEIGHT___X and ___Y.
  const std::vector<std::string> f = func_infos(g);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].substr(0, 14), "8 BIN_HEIGHT_ ");
  // Both columns come from BIN and are not among those written() sets up, so they are entered as
  // terms of kind 5 before the events run.
  term("BIN_HEIGHT___X", 5);
  term("BIN_HEIGHT___Y", 5);
  EXPECT_TRUE(has(written(g), "xvar=BIN_HEIGHT___X yvar=BIN_HEIGHT___Y")) << log();
}

TEST_F(GraphCompile, ADensityWithoutTypeIsNormal) {
  ParseControl control{};
  Object* g = compile("layout overlay; densityplot HEIGHT; densityplot HEIGHT / type=kernel(c=0.5); endlayout;",
                      &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  // The options of a density type go into its result name, kernel(c=0.5) giving
  // KERNEL_HEIGHT_c_0_5_, so densities of one column with different options get different names.
  // The 0.50 is the value's text cut to four characters.
  EXPECT_EQ(func_infos(g), (std::vector<std::string>{"82 NORMAL_HEIGHT_ 0 [5:HEIGHT]",
                                                     "80 KERNEL_HEIGHT_c_0_5_ 0 [5:HEIGHT, c=1:0.50]"}));
}

TEST_F(GraphCompile, ExpressionsThatAreNoneFailTheStatement) {
  expect_refused({"layout overlay; seriesplot x=() y=B; endlayout;"}, "empty");
  expect_refused({"layout overlay; seriesplot x=(A B) y=B; endlayout;"}, "not well formed");
  // For the dangling operator only the failure is required, not a certain message.
  expect_refused({"layout overlay; seriesplot x=(A +) y=B; endlayout;"});
}

// ---- The listing ----

TEST_F(GraphCompile, TheListingCompilesToTheSameGraph) {
  const char* source =
      "layout overlay / xaxisopts=(label=\"Height\");\n"
      "  histogram HEIGHT / scale=percent;\n"
      "  densityplot HEIGHT;\n"
      "  scatterplot x=HEIGHT y=(WEIGHT/HEIGHT) / markercolor=GraphData1:color;\n"
      "endlayout;\n";
  ParseControl control{};
  Object* g = compile(source, &control);
  ASSERT_EQ(control.state, parse_state::ok) << log();
  const std::string listed = listing_text(g);
  for (const std::string& e : listing(g)) EXPECT_EQ(e.find("3734"), std::string::npos);
  Object* again = compile(listed, &control);
  ASSERT_EQ(control.state, parse_state::ok) << listed << log();
  // The events are compared, not the source text, since the listing may lay out the statements
  // differently. Listing the second graph must then give the first listing again, so nothing
  // shifts from one round to the next.
  EXPECT_EQ(written(again), written(g)) << listed;
  EXPECT_EQ(listing_text(again), listed);
}
}  // namespace
