// YOL.EXP_OP on the real graph document: a stored table, a list of function
// terms and start_source level by level, each level's table read back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <variant>

#include "tests/destinations/document/expression_op_fixture.h"

namespace {

// Counters and values over X = (3, 1, 4, ., 1, 5): each stage's column is
// blank beyond its rows, a longer stage lengthens the table (the source
// columns blank there), the level's terms leave the list and the other
// level's stay.
TEST_F(ExpressionOperator, RowOperatorsMakeTheirColumnsOverOneLevel) {
  source("A", {"x"}, {{3.0}, {1.0}, {4.0}, {missing_}, {1.0}, {5.0}});
  term({"N", 1, opcode::numerate, {"x"}});
  term({"N3", 1, opcode::numerate, {"x", "Max=3"}});
  term({"L7", 1, opcode::lags, {"x", "Max=7"}});
  term({"C2", 1, opcode::clags, {"Max=2"}});
  term({"D", 1, opcode::dropmissing, {"x"}});
  term({"LATER", 0, opcode::numerate, {"x"}});
  double rows = 0;
  ASSERT_EQ(level(1, &rows), 0) << log_;
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(table(), (Rows{{"N", "N3", "L7", "C2", "D", "x"},
                           {"1", "1", "0", "-2", "3", "3"},
                           {"2", "2", "1", "-1", "1", "1"},
                           {"3", "3", "2", "0", "4", "4"},
                           {"4", ".", "3", "1", "1", "."},
                           {"5", ".", "4", "2", "5", "1"},
                           {"6", ".", "5", ".", ".", "5"},
                           {".", ".", "6", ".", ".", "."},
                           {".", ".", "7", ".", ".", "."}}))
      << log_;
  EXPECT_EQ(property("L7", "___NOBS___"), "8");
  EXPECT_EQ(property("L7", "___LEVEL___"), "1");
  EXPECT_EQ(property("D", "DROPMISSING_MAX"), "5");
  EXPECT_EQ(terms_left(), 1);
  ASSERT_EQ(level(0, &rows), 0) << log_;
  EXPECT_EQ(table()[0], (std::vector<std::string>{"LATER", "N", "N3", "L7", "C2", "D", "x"}));
  EXPECT_EQ(table()[8][0], "8") << "the second level numbers the longer table's rows";
  EXPECT_EQ(terms_left(), 0);
}

// EXISTS looks at its argument as the template wrote it: a column, a
// dynamic variable holding a number (found, though resolution turns it into
// a number), and an unknown name.
TEST_F(ExpressionOperator, ExistsLooksAtTheArgumentAsWritten) {
  AttributeItem q = item_of(attr::scalar_name, ty::handle);
  q.v.ptr = graph_name("Q");
  source("A", {"x"}, {{1.0}, {2.0}}, {{q, item_double(attr::scalar_value, 7)}});
  term({"EX", 0, opcode::exists, {"x"}});
  term({"EQ", 0, opcode::exists, {"&Q"}});
  term({"EN", 0, opcode::exists, {"&NOSUCH"}});
  ASSERT_EQ(level(0), 0) << log_;
  table();
  EXPECT_EQ(store().scalars["EX"], "1");
  EXPECT_EQ(store().scalars["EQ"], "1");
  EXPECT_EQ(store().scalars["EN"], "0");
}

// A level without terms copies its source; level -1 is refused with
// nothing made.
TEST_F(ExpressionOperator, AnEmptyLevelCopiesAndLevelMinusOneIsRefused) {
  source("A", {"x", "tname"}, {{1.0, std::string("one")}, {2.0, std::string("two")}});
  EXPECT_EQ(level(-1), st::make(0x8000802Au));
  ASSERT_EQ(level(3), 0) << log_;
  EXPECT_EQ(table(), (Rows{{"x", "tname"}, {"1", "one"}, {"2", "two"}}));
}

// A term whose operator fails (a missing column, a text column where a
// number is needed) gives no column and a warning naming it; the level and
// the other terms go on.
TEST_F(ExpressionOperator, AFailedOperatorWarnsAndTheLevelGoesOn) {
  source("A", {"x", "tname"}, {{1.0, std::string("one")}});
  term({"GONE", 0, opcode::numerate, {"nosuch"}});
  term({"TEXT", 0, opcode::dropmissing, {"tname"}});
  term({"N", 0, opcode::numerate, {"x"}});
  ASSERT_EQ(level(0), 0) << log_;
  EXPECT_EQ(table(), (Rows{{"N", "x", "tname"}, {"1", "1", "one"}}));
  EXPECT_NE(log_.find("GONE"), std::string::npos) << log_;
  EXPECT_NE(log_.find("TEXT"), std::string::npos) << log_;
}

// Row access before any source: 0x8012200E naming the method; 152 and 2918
// have no method.
TEST_F(ExpressionOperator, RowAccessNeedsASource) {
  double value = 0;
  for (int32_t selector : {sel::get_records, sel::put_records, sel::reset}) {
    AttributeItem at = item_ptr(0, &value);
    EXPECT_EQ(send(op_, selector, at), st::make(0x8012200Eu)) << selector;
  }
  for (int32_t selector : {sel::xop_unnamed_152, sel::xop_unnamed_2918})
    EXPECT_EQ(send(op_, selector), st::no_method) << selector;
}

}  // namespace

namespace {
// Sorts and ranks run first, each on the table the one before wrote: the
// source rows keep their order, the sorted values (missing first ascending,
// last descending) or 1-based positions beside them; ranks are numbers for
// every key type, and a handle key sorts on its whole text.
TEST_F(ExpressionOperator, SortsAndRanksChainBeforeTheOtherTerms) {
  const double m = expr_missing();
  source("A", {"x", "tname", "Lh"},
         {{3.0, std::string("c"), graph_name("pear-long")},
          {1.0, std::string("a"), graph_name("pear")},
          {4.0, std::string("d"), graph_name("apple")},
          {m, std::string("b"), graph_name("pear-a")}});
  term({"AS", 0, opcode::asort, {"x"}});
  term({"DS", 0, opcode::dsort, {"x"}});
  term({"AR", 0, opcode::arank, {"x"}});
  term({"DR", 0, opcode::drank, {"tname"}});
  term({"HS", 0, opcode::asort, {"Lh"}});
  term({"NONE", 0, opcode::asort, {"nosuch"}});
  term({"N", 0, opcode::numerate, {"x"}});
  ASSERT_EQ(level(0), 0) << log_;
  EXPECT_EQ(table(), (Rows{{"N", "HS", "DR", "AR", "DS", "AS", "x", "tname", "Lh"},
                           {"1", "apple", "3", "4", "4", ".", "3", "c", "pear-long"},
                           {"2", "pear", "1", "2", "3", "1", "1", "a", "pear"},
                           {"3", "pear-a", "4", "1", "1", "3", "4", "d", "apple"},
                           {"4", "pear-long", "2", "3", ".", "4", ".", "b", "pear-a"}}))
      << log_;
  EXPECT_NE(log_.find("NONE"), std::string::npos) << "a sort without a column is said and makes no table";
}
}  // namespace

namespace {
// Summary statistics are scalars of the level's table, computed by the host's
// summary class over the source read through the document data engine; a
// statistic one value cannot give stays missing, and a text column is
// refused with a warning.
TEST_F(ExpressionOperator, SummariesAreScalarsOfTheLevel) {
  const double m = expr_missing();
  source("A", {"x", "one", "tname"},
         {{3.0, 2.0, std::string("a")}, {1.0, m, std::string("b")}, {4.0, m, std::string("c")},
          {m, m, std::string("d")}, {1.0, m, std::string("e")}, {5.0, m, std::string("f")}});
  term({"MEAN", 0, opcode::mean, {"x"}});
  term({"MEDIAN", 0, opcode::median, {"x"}});
  term({"N", 0, opcode::n, {"x"}});
  term({"NMISS", 0, opcode::nmiss, {"x"}});
  term({"MAX", 0, opcode::max, {"x"}});
  term({"SD1", 0, opcode::stddev, {"one"}});
  term({"TEXT", 0, opcode::mean, {"tname"}});
  ASSERT_EQ(level(0), 0) << log_;
  table();
  EXPECT_EQ(store().scalars["MEAN"], "2.8") << log_;
  EXPECT_EQ(store().scalars["MEDIAN"], "3");
  EXPECT_EQ(store().scalars["N"], "5");
  EXPECT_EQ(store().scalars["NMISS"], "1");
  EXPECT_EQ(store().scalars["MAX"], "5");
  EXPECT_NE(store().scalars["SD1"].find("nan"), std::string::npos) << "missing: " << store().scalars["SD1"];
  EXPECT_EQ(store().scalars.count("TEXT"), 0u);
  EXPECT_NE(log_.find("TEXT"), std::string::npos) << log_;
}
}  // namespace

namespace {
// The source output's dynamic variables go with the new table: its output
// keeps a copy.
TEST_F(ExpressionOperator, TheSourcesVariablesReachTheNewTable) {
  AttributeItem name = item_of(attr::scalar_name, ty::handle);
  name.v.ptr = graph_name("LIMIT");
  const std::string path = stored("A", {"x"}, {{1.0}}, {name, item_double(attr::scalar_value, 9)});
  AttributeItem restore[] = {path_record(nullptr), item_obj_out(0), item_text(attr::stored_table_path, path),
                             item_ptr(attr::template_pool, store_pool_), item_obj(attr::string_manager, strings())};
  ASSERT_EQ(send(document(), sel::locate_document, std::span<AttributeItem>(restore)), 0) << log_;
  entry_ = restore[1].v.obj;
  dir_ = restore[0].v.ptr;
  AttributeItem before = item_of(attr::scalar_name, ty::object);
  ASSERT_EQ(send(entry_, sel::get_attrs, before), 0);
  ASSERT_NE(before.v.obj, nullptr) << "the stored source keeps its variables";
  term({"N", 0, opcode::numerate, {"x"}});
  ASSERT_EQ(level(0), 0) << log_;
  AttributeItem variables = item_of(attr::scalar_name, ty::object);
  ASSERT_EQ(send(entry_, sel::get_attrs, variables), 0);
  ASSERT_NE(variables.v.obj, nullptr);
  EXPECT_EQ(yolscvl(variables.v.obj, graph_name("LIMIT"), false).v.d, 9);
}
}  // namespace

namespace {
// The summary terms of a level share one summary and one read of the
// source, whichever kind of statistic comes first; each takes its own value.
TEST_F(ExpressionOperator, SummariesOfALevelShareOneReadInAnyOrder) {
  source("A", {"x"}, {{3.0}, {1.0}, {4.0}, {missing_}, {1.0}, {5.0}});
  term({"P95", 1, opcode::p95, {"x"}});
  term({"MEAN", 1, opcode::mean, {"x"}});
  term({"Q1", 1, opcode::q1, {"x"}});
  term({"MAX", 1, opcode::max, {"x"}});
  term({"MEAN0", 0, opcode::mean, {"x"}});
  term({"MEDIAN0", 0, opcode::median, {"x"}});
  ASSERT_EQ(level(1), 0) << log_;
  table();
  EXPECT_EQ(store().scalars["P95"], "5") << log_;
  EXPECT_EQ(store().scalars["MEAN"], "2.8");
  EXPECT_EQ(store().scalars["Q1"], "1");
  EXPECT_EQ(store().scalars["MAX"], "5");
  ASSERT_EQ(level(0), 0) << log_;
  table();
  EXPECT_EQ(store().scalars["MEAN0"], "2.8") << log_;
  EXPECT_EQ(store().scalars["MEDIAN0"], "3");
}

// A source larger than the rows a level keeps in memory, sorted first: the
// sort's pass reads it, its puts take it back from the work file, the
// sorted table comes with the rows it was written from, and the bins, the
// fit and the row loop read those; every row arrives whole and in order,
// and the bins count what they count over a small source of the same
// pattern, held in memory, times the rows' ratio.
TEST_F(ExpressionOperator, ALevelOverALargeSourceReadsEveryRowOnceInOrder) {
  constexpr int64_t kRows = 140000, kSmall = 1000;  // 8 bytes a row: more than a mebibyte, and less
  std::vector<std::vector<double>> counts(2);
  for (const int64_t n : {kSmall, kRows}) {
    SCOPED_TRACE(n);
    close();  // the last level's table, before the next source
    std::vector<std::vector<Cell>> rows;
    std::vector<double> x;
    for (int64_t i = 0; i < n; ++i) {
      x.push_back(double(i % 10) + 0.3 + double(i % 1000) * 1e-4);
      rows.push_back({x.back()});
    }
    std::vector<double> descending = x;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    source("A", {"x"}, rows);
    term({"D", 0, opcode::dsort, {"x"}});
    term({"B", 0, opcode::bin, {"x", "Binstart=0", "Binwidth=1", "Nbins=10", "SCALE='COUNT'"}});
    term({"F", 0, opcode::first_fit + 7, {"x"}});  // NORMAL, after the bins whatever its place
    term({"N", 0, opcode::numerate, {"x"}});
    double stored_rows = 0;
    ASSERT_EQ(level(0, &stored_rows), 0) << log_;
    ASSERT_EQ(stored_rows, double(n));
    EXPECT_EQ(table()[0], (std::vector<std::string>{"B__X", "B__Y", "F__X", "F__Y", "N", "D", "x"}));
    int64_t r = 0, wrong = 0;
    each_row(
        [&](const ColumnRecord* first) {
          std::vector<double> v;
          for (const ColumnRecord* c = first; c; c = c->next) {
            double d = 0;
            std::memcpy(&d, c->source, sizeof d);
            v.push_back(d);
          }
          if (v.size() != 7) return;
          if (r < 10) counts[n == kRows].push_back(v[1] * double(kRows / n));
          if (v[4] != double(r + 1) || v[5] != descending[size_t(r)] || v[6] != x[size_t(r)]) ++wrong;
          ++r;
        },
        int(n) + 1);
    EXPECT_EQ(r, n);
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[1].size(), 10u);
}
}  // namespace

namespace {
// Summaries alone at their level over a source of many of the data engine's
// blocks: the data set gives every row once and in order, whatever block it
// came in, and the row loop, the source's last pass, still copies every row.
TEST_F(ExpressionOperator, SummariesOverASourceOfManyBlocksCountEveryRow) {
  constexpr int64_t kRows = 1000;
  std::vector<std::vector<Cell>> rows;
  for (int64_t i = 0; i < kRows; ++i) rows.push_back({double(i + 1)});
  source("A", {"x"}, rows);
  term({"N", 0, opcode::n, {"x"}});
  term({"S", 0, opcode::sum, {"x"}});
  term({"P", 0, opcode::p95, {"x"}});
  term({"M", 0, opcode::max, {"x"}});
  double stored_rows = 0;
  ASSERT_EQ(level(0, &stored_rows), 0) << log_;
  ASSERT_EQ(stored_rows, double(kRows));
  EXPECT_EQ(table()[0], (std::vector<std::string>{"x"}));
  EXPECT_EQ(store().scalars["N"], "1000") << log_;
  EXPECT_EQ(store().scalars["S"], "500500");
  EXPECT_EQ(store().scalars["P"], "950.5");  // 95% of 1000 falls on a row: the average of it and the next
  EXPECT_EQ(store().scalars["M"], "1000");
  int64_t r = 0, wrong = 0;
  each_row(
      [&](const ColumnRecord* first) {
        double d = 0;
        std::memcpy(&d, first->source, sizeof d);
        wrong += d != double(r + 1);
        ++r;
      },
      int(kRows) + 1);
  EXPECT_EQ(r, kRows);
  EXPECT_EQ(wrong, 0);
}
}  // namespace

namespace {
// Summaries beside a sort and a longer stage: they are taken from the
// sorted table the level reads from then on (its rows already kept by the
// sort), only over the source's rows, and come out as the data set's read
// gives them; the level's table keeps every row.
TEST_F(ExpressionOperator, SummariesBesideOtherTermsCountOnlyTheSourceRows) {
  source("A", {"x", "y"},
         {{3.0, 10.0}, {1.0, 20.0}, {4.0, 30.0}, {missing_, 40.0}, {1.0, 50.0}, {5.0, 60.0}});
  term({"D", 0, opcode::dsort, {"y"}});
  term({"L", 0, opcode::lags, {"x", "Max=9"}});
  term({"MX", 0, opcode::mean, {"x"}});
  term({"NX", 0, opcode::n, {"x"}});
  term({"MISS", 0, opcode::nmiss, {"x"}});
  term({"SD", 0, opcode::stddev, {"y"}});
  term({"P", 0, opcode::p95, {"y"}});
  term({"S", 0, opcode::sum, {"y"}});
  double rows = 0;
  ASSERT_EQ(level(0, &rows), 0) << log_;
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(table()[0], (std::vector<std::string>{"L", "D", "x", "y"}));
  EXPECT_EQ(scalar("MX"), 2.8) << log_;
  EXPECT_EQ(scalar("NX"), 5);
  EXPECT_EQ(scalar("MISS"), 1);
  EXPECT_DOUBLE_EQ(scalar("SD"), std::sqrt(350.0));
  EXPECT_EQ(scalar("P"), 60);
  EXPECT_EQ(scalar("S"), 210);
}
}  // namespace
