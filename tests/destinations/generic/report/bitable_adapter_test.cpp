// A report-model table from the real table adapter drawn by
// GENDOC.BITABLE_VIEW: the staged rows come back to the final output, whose
// template field holds the host's report table; the view finds the template
// through it, reads each axis's crossings from the host's crossing
// expressions and writes one table with a heading row and the rows' values.
#include <gtest/gtest.h>

#include "destinations/generic/quvmrk.h"
#include "report/table_adapter_fixture.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_interface.h"

using namespace testing_support;

namespace {

std::vector<std::string>& drawn() {
  static std::vector<std::string> d;
  return d;
}
// The status the document answers table_start with.
Status& table_start_status() {
  static Status s = 0;
  return s;
}

// The document: table events as they come, each cell with its text.
Status doc_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  std::string line(wobsels(selector));
  if (selector == sel::cell_start)
    for (const AttributeItem& it : Items(count, items)) {
      if (it.id == attr::cell_text) line += " " + std::string(it.text_view());
    }
  if (selector != sel::cell_end) drawn().push_back(line);
  return selector == sel::table_start ? table_start_status() : 0;
}

struct OdaFields {
  Object* document;
  int32_t setting;
};

class BitableFromAdapter : public TableAdapterTest {
 protected:
  void SetUp() override {
    TableAdapterTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    drawn().clear();
    table_start_status() = 0;
    std::vector<TestMethod> doc;
    for (int32_t s : {sel::table_start, sel::table_end, sel::head_start, sel::head_end, sel::body_start, sel::body_end,
                      sel::row_start, sel::row_end, sel::cell_start, sel::cell_end, sel::format_caption})
      doc.push_back({s, doc_event});
    add_test_class({"TBAD", "DOC", "BASE.OBJECT", 0, doc, {}});
    add_test_class({"TBAD", "ODA", "BASE.OBJECT", static_cast<int32_t>(sizeof(OdaFields)), {},
                    {{attr::document_object, static_cast<int32_t>(offsetof(OdaFields, document)),
                      attraccess::read_write, ty::object, 0, 0, 0},
                     {attr::ts, static_cast<int32_t>(offsetof(OdaFields, setting)), attraccess::read_write, ty::i32,
                      0, 0, 0}}});
    // An adapter without a document: a view's set-up fails on it.
    add_test_class({"TBAD", "BAREODA", "BASE.OBJECT", static_cast<int32_t>(sizeof(OdaFields)), {}, {}});
    block_ = session_block();
    obj_ref_link(&block_->report_client, client());
    watch();
  }
  // A fresh stage whose final output gets a view, as a destination would give it one.
  void watch() {
    view_status_ = end_status_ = -1;
    stage().at_final = [this](Object* data) {
      oda_ = make("tbad", bare_adapter_ ? "bareoda" : "oda");
      *data_of<OdaFields>(oda_, oda_->cls) = {make("tbad", "doc"), 2};
      out_ = {};
      out_.output = make("base", "object");
      out_.data = data;
      out_.templ = stage().report_table;
      out_.string_manager = strings_;
      view_ = make("gendoc", "bitable_view", {}, true);
      view_status_ = send(view_, sel::model, item_obj(attr::adapter_object, oda_), item_ptr(attr::output_interface, &out_));
    };
    // The output's end ends its view, as the manager tells its dependents.
    stage().at_final_end = [this] {
      if (!view_) return;
      forget(view_);
      end_status_ = send(view_, sel::end_output);
      view_ = nullptr;
    };
  }
  void TearDown() override {
    if (view_) {
      host_delete(view_);
      forget(view_);
    }
    if (block_ && block_->report_client.object) obj_ref_unlink(&block_->report_client);
    TableAdapterTest::TearDown();
  }

  SessionControlBlock* block_ = nullptr;
  Object* oda_ = nullptr;
  Object* view_ = nullptr;
  OutputInterface out_{};
  Status view_status_ = -1;
  Status end_status_ = -1;
  bool bare_adapter_ = false;
};

TEST_F(BitableFromAdapter, RelationalTableDrawsItsLabelsAndRows) {
  ModelNode* element = table({{"Region", "String", "", ""}, {"Count", "Numeric", "Text", ""}},
                             {{{"", "North"}, {"", "3"}}, {{"", "South"}, {"", "12"}}});
  ASSERT_EQ(render(element), 0) << ::testing::PrintToString(stage().trace);
  ASSERT_EQ(view_status_, 0);
  EXPECT_EQ(end_status_, 0);
  // The labels head the columns; a text shows as it was, a number without a
  // format in the default numeric form.
  const std::vector<std::string> want = {
      "table_start", "head_start", "row_start", "cell_start Region label", "cell_start Count label", "row_end",
      "head_end", "body_start", "row_start", "cell_start North", "cell_start            3", "row_end", "row_start",
      "cell_start South", "cell_start           12", "row_end", "body_end", "table_end"};
  EXPECT_EQ(drawn(), want);
}

// Multidimensional tables: class levels down the rows (one, then two
// nested), measures across; each level value heads its row.
TEST_F(BitableFromAdapter, MultidimensionalTablesDrawTheirLevelsAndMeasures) {
  struct Case {
    const char* what;
    OlapSpec spec;
    std::vector<std::string> want;
  };
  OlapSpec one;
  one.dimensions = {{"Region", {{"Region", "String"}}}};
  one.measures = {{"Sales", "Numeric", "Text", ""}, {"Units", "Numeric", "Text", ""}};
  one.axes = {{"ROWS", {{"Region:Region=North"}, {"Region:Region=South"}}},
              {"COLUMNS", {{"Measures:Sales"}, {"Measures:Units"}}}};
  one.cells = {{{"", "1.5"}, {"", "3"}}, {{"", "-2.25"}, {"", "4"}}};
  OlapSpec nested = one;
  nested.dimensions.push_back({"Time", {{"Year", "Numeric"}}});
  nested.axes = {{"ROWS", {{"Region:Region=South", "Time:Year=2025"}, {"Region:Region=North", "Time:Year=2024"}}},
                 {"COLUMNS", {{"Measures:Units"}}}};
  nested.cells = {{{"", "1"}}, {{"", "2"}}};
  const Case cases[] = {
      {"one level",
       one,
       {"table_start", "head_start", "row_start", "cell_start ", "cell_start Sales label", "cell_start Units label",
        "row_end", "head_end", "body_start", "row_start", "cell_start North", "cell_start          1.5",
        "cell_start            3", "row_end", "row_start", "cell_start South", "cell_start        -2.25",
        "cell_start            4", "row_end", "body_end", "table_end"}},
      {"two levels",
       nested,
       {"table_start", "head_start", "row_start", "cell_start ", "cell_start Units label", "row_end", "head_end",
        "body_start", "row_start", "cell_start North", "cell_start 2024", "cell_start            2", "row_end",
        "row_start", "cell_start South", "cell_start 2025", "cell_start            1", "row_end", "body_end",
        "table_end"}},
  };
  for (const Case& c : cases) {
    reset_stage();
    watch();
    drawn().clear();
    ASSERT_EQ(render(olap_table(c.spec)), 0) << c.what << ::testing::PrintToString(stage().trace);
    EXPECT_EQ(view_status_, 0) << c.what;
    EXPECT_EQ(end_status_, 0) << c.what;
    EXPECT_EQ(drawn(), c.want) << c.what;
  }
}

// A view that fails while the rows come back fails the render, which still
// lets go of the stored table before the output ends (ending the output may
// delete it), closes the staging document last and leaves no frame open.
TEST_F(BitableFromAdapter, FailingViewEndsTheRenderCleanly) {
  table_start_status() = st::make(0x80008FFFu);
  ModelNode* element = table({{"Region", "String", "", ""}}, {{{"", "North"}}});
  EXPECT_EQ(render(element), st::make(0x80008FFFu));
  const std::vector<std::string> tail(stage().trace.end() - 3, stage().trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"release path", "end_output", "presentation DOCUMENT close"}));
  EXPECT_EQ(model_.frame_depth(), 0);
}

// A view whose set-up failed stays a reader of the output's data; the rows
// that still come fail it with a status, never a read through what its
// set-up did not make.
TEST_F(BitableFromAdapter, RowsForAViewWhoseSetUpFailedFailCleanly) {
  bare_adapter_ = true;
  ModelNode* element = table({{"Region", "String", "", ""}}, {{{"", "North"}}});
  EXPECT_TRUE(failed(render(element)));
  EXPECT_TRUE(failed(view_status_));
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(model_.frame_depth(), 0);
}

}  // namespace
