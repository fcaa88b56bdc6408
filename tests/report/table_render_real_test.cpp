// The report table's render on the session's own classes: the real server and
// output manager, the document destination as the staging destination (a
// temporary document of the render's task), the real document restoring the
// staged output and the real table helper reading its rows back, with
// "Base.Document.Table" restored through the session's template path from a
// store compiled from the shipped template source. The final output is read
// by a destination that keeps every row it is given.
#include <filesystem>

#include "destinations/document/quvdoc.h"
#include "destinations/oda/quvoda.h"
#include "host/itemstore_handles.h"
#include "report/quvyolbi.h"
#include "shipped/shipped_store.h"
#include "support/temp_libraries.h"
#include "table_model.h"
#include "templates/quvtempl.h"
#include "tests/yol/output/manager_fixture.h"
#include "tests/yol/output/reading_destination.h"
#include "yolm/quvyolm.h"

namespace testing_support::routing {
namespace {

void register_modules() {
  host_register_module("quvyol", quvyol);
  host_register_module("quvyolm", quvyolm);
  host_register_module("quvtempl", quvtempl);
  host_register_module("quvyolbi", quvyolbi);
  host_register_module("quvoda", quvoda);
  host_register_module("quvdoc", quvdoc);
}

class RealReportRender : public ManagerSession {
 protected:
  RealReportRender() { recorded_packages_ = {"MONO"}; }
  void SetUp() override {
    register_modules();
    const std::filesystem::path source = std::filesystem::path(YOL_SOURCE_DIR) / "shipped/templates/tables.tpl";
    ASSERT_EQ(shipped::write_store({source}, libraries_.root() / "help"), "");
    ManagerSession::SetUp();
    register_modules();
    ASSERT_NE(block_->path_manager, nullptr);
    reading() = ReadingState{};
    add_reading_adapter("HTML");
    open("HTML");
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    if (client_) host_delete(client_);
    ManagerSession::TearDown();
    reading() = ReadingState{};
  }

  Object* adapter() {
    if (adapter_) return adapter_;
    const AttributeItem placement = item_ptr(attr::pool, pool_);
    AttributeItem client_items[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                                    item_obj(attr::string_manager, strings())};
    EXPECT_EQ(host_new_inst("BI", "GIXClient", &client_, &placement, 2, client_items), 0) << log_;
    AttributeItem items[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                             item_obj(attr::report_client, client_), item_obj(attr::output_manager_of, manager()),
                             item_obj(attr::string_manager, strings())};
    EXPECT_EQ(host_new_inst("BI", "Table_Adapter", &adapter_, &placement, 4, items), 0) << log_;
    return adapter_;
  }
  Status render(ModelNode* element) { return send(adapter(), sel::render, item_ptr(0, model_.ref(element))); }

  TempLibraries libraries_{"realrender", TempLibraries::Help::present};
  FixtureModel model_;
  Object* client_ = nullptr;
  Object* adapter_ = nullptr;
};

// The stores open in the process, as "LIBRARY.MEMBER", but the template
// store, which the session's template path keeps open once it has restored
// a template.
std::vector<std::string> open_documents() {
  std::vector<std::string> names;
  for (const auto& [file, store] : open_stores())
    if (store->library != "QUVHELP") names.push_back(store->library + "." + store->member);
  return names;
}

std::vector<ColumnSpec> three_columns() {
  return {{"Region", "String", "", ""}, {"Amount", "Numeric", "Base64", "COMMA10.2"}, {"Count", "Numeric", "Text", ""}};
}

// The rows staged in the temporary document come back for the final output,
// which is the only output the other destinations get; the staging document
// is closed and nothing of the store is left open.
TEST_F(RealReportRender, TheStagedRowsAreReadBackForTheFinalOutput) {
  ModelNode* element = relational_table(model_, three_columns(),
                                        {{{"", "North", "{color=red}"}, {"", "AAAAAAAA+D8="}, {"", "3"}},
                                         {{"", "Southwest"}, {"", "MTIzNDU2Nw=="}, {"", "", "", true}}});
  ASSERT_EQ(render(element), 0) << log_;
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
  ASSERT_EQ(reading().outputs.size(), 1u) << "the staging output went to the staging document alone";
  const ReadOutput& shown = reading().outputs[0];
  EXPECT_TRUE(shown.ended);
  // Value and style columns in turn; the 7-byte Base64 value and the cell
  // without a value are missing.
  ASSERT_EQ(shown.columns.size(), 6u);
  EXPECT_EQ(shown.columns[0], "Region");
  EXPECT_EQ(shown.columns[2], "Amount");
  EXPECT_EQ(shown.columns[4], "Count");
  const std::vector<std::vector<std::string>> rows = {{"North", "{color=red}", "1.5", "", "3", ""},
                                                      {"Southwest", "", ".", "", ".", ""}};
  EXPECT_EQ(shown.rows, rows);
  EXPECT_TRUE(open_documents().empty()) << ::testing::PrintToString(open_documents()) << "the staging document is closed";
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

// A table without rows makes no output and leaves no staging behind.
TEST_F(RealReportRender, ATableWithoutRowsShowsNothing) {
  ModelNode* element = relational_table(model_, three_columns(), {});
  ASSERT_EQ(render(element), 0) << log_;
  EXPECT_TRUE(reading().outputs.empty());
  EXPECT_TRUE(open_documents().empty()) << ::testing::PrintToString(open_documents());
}

}  // namespace
}  // namespace testing_support::routing
